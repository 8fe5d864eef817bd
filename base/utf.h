#pragma once
// UTF-8 <-> UTF-16 conversion for portable code. Invalid input never fails: each malformed
// sequence or lone surrogate becomes U+FFFD, as the platform's converters do.
#include <cstddef>
#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view utf8);

// What stands at bytes[at]: a well-formed UTF-8 sequence of `length` bytes (ASCII included), a
// malformed one, or the start of a well-formed one that the end of the bytes cuts off.
struct Utf8Sequence {
    enum class Kind { WellFormed, Malformed, CutOff } kind;
    std::size_t length;
};
Utf8Sequence CheckUtf8Sequence(std::string_view bytes, std::size_t at);
std::string Utf16ToUtf8(std::u16string_view utf16);
