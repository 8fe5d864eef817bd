/*
 * Converts between UTF-8 and UTF-16 by decoding to code points and encoding them again, with
 * U+FFFD in place of malformed input. RuleFor gives each lead byte its length and the allowed
 * range of the byte after it. DecodeUtf8At uses it to consume one sequence, and CheckUtf8Sequence
 * uses it to classify one without decoding.
 */
#include "base/utf.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The range the byte after a lead byte must fall in, so that overlong forms, surrogates and
// values above U+10FFFF are rejected at the first byte that proves them wrong.
struct LeadRule {
    size_t length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

// Leads C0, C1, F5 to FF and bare continuation bytes 80 to BF get length 0. After E0 the next byte
// must be A0 or more, since lower values are overlong forms. After ED it must be at most 9F, since
// higher values are surrogates. After F0 it must be at least 90, and after F4 at most 8F, which
// keeps values within U+10FFFF.
LeadRule RuleFor(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Decodes one code point at text[i] and advances i. A malformed sequence yields one U+FFFD for
// its longest valid prefix (at least one byte), the Unicode "maximal subpart" practice.
char32_t DecodeUtf8At(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    const LeadRule rule = RuleFor(lead);
    if (rule.length == 0) {
        ++i;
        return kReplacement;
    }
    // Keeps only the lead's payload bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For C3 A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t cp = lead & (0x7F >> rule.length);
    size_t k = 1;
    for (; k < rule.length && i + k < text.size(); ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        const unsigned char low = (k == 1) ? rule.secondLow : 0x80;
        const unsigned char high = (k == 1) ? rule.secondHigh : 0xBF;
        if (c < low || c > high)
            break;
        cp = (cp << 6) | (c & 0x3F);
    }
    // k counts only the lead and the accepted continuations, so the offending byte starts the next
    // call: E2 82 41 gives U+FFFD after two bytes, then 'A'.
    i += k;
    return k == rule.length ? cp : kReplacement;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    // For U+1F600, 0xF600 splits into the high unit 0xD83D and the low unit 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

Utf8Sequence CheckUtf8Sequence(std::string_view bytes, std::size_t at) {
    // at must be below bytes.size(), because the lead is read without a check.
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return {Utf8Sequence::Kind::WellFormed, 1};
    const LeadRule rule = RuleFor(lead);
    if (rule.length == 0)
        return {Utf8Sequence::Kind::Malformed, 1};
    // Running out of bytes while every byte so far was valid gives CutOff with the k bytes
    // present. A byte out of range gives Malformed, with the k bytes before it as the length.
    for (size_t k = 1; k < rule.length; ++k) {
        if (at + k == bytes.size())
            return {Utf8Sequence::Kind::CutOff, k};
        const auto c = static_cast<unsigned char>(bytes[at + k]);
        const unsigned char low = (k == 1) ? rule.secondLow : 0x80;
        const unsigned char high = (k == 1) ? rule.secondHigh : 0xBF;
        if (c < low || c > high)
            return {Utf8Sequence::Kind::Malformed, k};
    }
    return {Utf8Sequence::Kind::WellFormed, rule.length};
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // A UTF-8 sequence of n bytes never yields more than n UTF-16 units, so this capacity is
    // always enough.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size())
        AppendUtf16(out, DecodeUtf8At(utf8, i));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // This is only a starting capacity: a unit can need three bytes, and the string grows past it.
    out.reserve(utf16.size() * 3 / 2);
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        char32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}
