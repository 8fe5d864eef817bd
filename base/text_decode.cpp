#include "base/text_decode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/ascii.h"
#include "base/utf.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr std::size_t kUtf16SniffBytes = 1024;

enum class ByteOrder { Little, Big };

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// Where the run of ASCII bytes from i on ends; eight bytes at a time, as most of a subtitle file
// is ASCII whatever its language.
std::size_t PastAscii(std::string_view bytes, std::size_t i) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    for (std::uint64_t eight = 0; i + 8 <= bytes.size(); i += 8) {
        std::memcpy(&eight, bytes.data() + i, 8);
        if (eight & kHighBits)
            break;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i;
}

// Valid UTF-8. A file cut off mid-character is still a UTF-8 file when an earlier character
// proves it is one; without one, a high byte at the very end is more likely a legacy character.
bool IsUtf8(std::string_view bytes) {
    bool sawMultibyte = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        i = PastAscii(bytes, i);
        if (i == bytes.size())
            break;
        const Utf8Sequence sequence = CheckUtf8Sequence(bytes, i);
        if (sequence.kind == Utf8Sequence::Kind::Malformed)
            return false;
        if (sequence.kind == Utf8Sequence::Kind::CutOff)
            return sawMultibyte;
        sawMultibyte = true; // past the ASCII run, so longer than one byte
        i += sequence.length;
    }
    return true;
}

// The same as Utf8ToUtf16, with runs of ASCII copied straight: subtitle files are mostly ASCII
// whatever their language. Runs of other bytes never split a valid sequence, as ASCII bytes are
// never part of one.
std::u16string DecodeUtf8(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0'); // never more units than bytes
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        for (const std::size_t ascii = PastAscii(bytes, i); i < ascii; ++i)
            text[kept++] = static_cast<char16_t>(bytes[i]);
        std::size_t end = i;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x80)
            ++end;
        const std::u16string other = Utf8ToUtf16(bytes.substr(i, end - i));
        std::copy(other.begin(), other.end(), text.begin() + kept);
        kept += other.size();
        i = end;
    }
    text.resize(kept);
    return text;
}

char16_t UnitAt(std::string_view bytes, std::size_t i, ByteOrder order) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return order == ByteOrder::Little ? static_cast<char16_t>(first | (second << 8))
                                      : static_cast<char16_t>((first << 8) | second);
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// An odd last byte is half a unit and is dropped; lone surrogates become U+FFFD.
std::u16string DecodeUtf16(std::string_view bytes, ByteOrder order) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(UnitAt(bytes, i, order));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))
            text[i] = kReplacement;
    }
    return text;
}

// UTF-16 without a byte-order mark: subtitle files are full of digits, colons and spaces, whose
// high byte is zero. A quarter of the first units with a zero byte on one side is far beyond what
// stray NULs in an 8-bit file give; the other side may have a few (U+4E00 is 00 4E in LE).
std::optional<ByteOrder> Utf16OrderWithoutMark(std::string_view bytes) {
    const std::size_t sniffed = std::min(bytes.size(), kUtf16SniffBytes) & ~std::size_t{1};
    std::size_t zerosFirst = 0, zerosSecond = 0;
    for (std::size_t i = 0; i < sniffed; i += 2) {
        zerosFirst += bytes[i] == '\0';
        zerosSecond += bytes[i + 1] == '\0';
    }
    const std::size_t units = sniffed / 2;
    if (units < 2)
        return std::nullopt;
    if (zerosSecond * 4 >= units && zerosFirst * 8 <= zerosSecond)
        return ByteOrder::Little;
    if (zerosFirst * 4 >= units && zerosSecond * 8 <= zerosFirst)
        return ByteOrder::Big;
    return std::nullopt;
}

std::u16string DecodeWithoutMark(std::string_view bytes, const LegacyDecoder& legacy) {
    if (const auto order = Utf16OrderWithoutMark(bytes))
        return DecodeUtf16(bytes, *order);
    if (IsUtf8(bytes) || !legacy)
        return DecodeUtf8(bytes);
    if (auto text = legacy(bytes))
        return std::move(*text);
    return DecodeUtf8(bytes);
}

// NUL ends strings in every layer below the parsers and draws nothing, so it goes; so does a
// byte-order mark a legacy decoder passed through.
std::u16string WithoutNulsAndMark(std::u16string text) {
    if (text.find(u'\0') == std::u16string::npos && (text.empty() || text.front() != 0xFEFF))
        return text;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\0' && !(i == 0 && text[i] == 0xFEFF))
            text[kept++] = text[i];
    }
    text.resize(kept);
    return text;
}

std::u16string DecodeAny(std::string_view bytes, const LegacyDecoder& legacy) {
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        return DecodeUtf8(bytes.substr(3));
    if (StartsWith(bytes, "\xFF\xFE"))
        return DecodeUtf16(bytes.substr(2), ByteOrder::Little);
    if (StartsWith(bytes, "\xFE\xFF"))
        return DecodeUtf16(bytes.substr(2), ByteOrder::Big);
    return DecodeWithoutMark(bytes, legacy);
}

struct LanguageCodePage {
    const char* interfaceCode;
    unsigned codePage;
};

constexpr unsigned kWestern = 1252;

// Hindi has no ANSI code page (Windows offers Devanagari only through Unicode), so an old 8-bit
// file that a Hindi reader meets was written for Western European or English readers.
constexpr LanguageCodePage kCodePages[] = {
    {"en", kWestern}, {"de", kWestern}, {"fr", kWestern}, {"es", kWestern}, {"nl", kWestern},
    {"ms", kWestern}, {"nb", kWestern}, {"sv", kWestern}, {"it", kWestern}, {"id", kWestern},
    {"pt", kWestern}, {"hi", kWestern}, {"ko", 949},      {"ja", 932},      {"zh-cn", 936},
    {"zh-tw", 950},   {"ru", 1251},     {"uk", 1251},     {"sk", 1250},     {"cs", 1250},
    {"pl", 1250},     {"ar", 1256},     {"fa", 1256},     {"th", 874},      {"tr", 1254},
    {"vi", 1258},
};

} // namespace

std::optional<std::u16string> DecodeTextBytes(std::string_view bytes, const LegacyDecoder& legacy) {
    if (bytes.size() > kMaxTextFileBytes)
        return std::nullopt;
    return WithoutNulsAndMark(DecodeAny(bytes, legacy));
}

unsigned LegacyCodePageForLanguage(std::string_view interfaceCode) {
    for (const LanguageCodePage& entry : kCodePages) {
        if (AsciiEqualsNoCase(interfaceCode, entry.interfaceCode))
            return entry.codePage;
    }
    return kWestern;
}
