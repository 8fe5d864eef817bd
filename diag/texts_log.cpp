/*
 * Formats texts.log lines and works out the text that DrawText shows when it honours prefix marks.
 */
#include "diag/texts_log.h"

#include "base/utf.h"

namespace {

void AppendEscaped(std::string& out, std::u16string_view field) {
    // Escaping runs over UTF-8 bytes; every byte of a multi-byte sequence is 0x80 or above, so
    // none matches the ASCII cases.
    for (char ch : Utf16ToUtf8(field)) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out.push_back(ch);
        }
    }
}

} // namespace

std::string FormatTextsLogLine(std::u16string_view windowClass, std::u16string_view text) {
    std::string line;
    AppendEscaped(line, windowClass);
    line.push_back('\t');
    AppendEscaped(line, text);
    line.push_back('\n');
    return line;
}

std::u16string ShownWithPrefixMarks(std::u16string_view text) {
    std::u16string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "A&&B" gives "A&B", "&File" gives "File", and the final "&" of "End&" stays.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i; // "&&" shows one "&"; "&x" shows "x"
        }
        shown.push_back(text[i]);
    }
    return shown;
}
