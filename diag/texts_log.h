#pragma once
// One line of texts.log: the window class, a tab, the text, a line feed (UTF-8). Backslash, tab,
// carriage return and line feed inside either field are written as \\, \t, \r and \n so that
// every drawn text stays on one line.
#include <string>
#include <string_view>

std::string FormatTextsLogLine(std::u16string_view windowClass, std::u16string_view text);

// The text as DrawText shows it without DT_NOPREFIX: "&&" shows as "&", a single "&" is not shown
// (it underlines the next character), a final "&" stays.
std::u16string ShownWithPrefixMarks(std::u16string_view text);
