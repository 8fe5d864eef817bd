/*
 * Reduces a stored language tag to a lower-case two-letter code where one exists, and uses it to
 * pick the audio track to start with. PrimaryLanguage trims spaces, keeps the first subtag through
 * PrimarySubtag, rejects the tags that name no language, maps any of a language's codes to its
 * two-letter code through kLanguages, then swaps the codes listed in kReplaced.
 * LanguageMatchesInterface runs both the track's and the interface's tag through it, and
 * ChooseAudioTrack scans the list with that test before falling back to the default flag.
 */
#include "engine/tracks/track_language.h"

#include <array>

namespace {

// ISO 639-1 code, ISO 639-2/T code, and the 639-2/B code where it differs.
struct LanguageCodes {
    const char* one;
    const char* terminology;
    const char* bibliographic;
};

// Every ISO 639-1 language; files name them by any of the three codes.
constexpr LanguageCodes kLanguages[] = {
    {"aa", "aar", ""},    {"ab", "abk", ""},    {"ae", "ave", ""},    {"af", "afr", ""},
    {"ak", "aka", ""},    {"am", "amh", ""},    {"an", "arg", ""},    {"ar", "ara", ""},
    {"as", "asm", ""},    {"av", "ava", ""},    {"ay", "aym", ""},    {"az", "aze", ""},
    {"ba", "bak", ""},    {"be", "bel", ""},    {"bg", "bul", ""},    {"bi", "bis", ""},
    {"bm", "bam", ""},    {"bn", "ben", ""},    {"bo", "bod", "tib"}, {"br", "bre", ""},
    {"bs", "bos", ""},    {"ca", "cat", ""},    {"ce", "che", ""},    {"ch", "cha", ""},
    {"co", "cos", ""},    {"cr", "cre", ""},    {"cs", "ces", "cze"}, {"cu", "chu", ""},
    {"cv", "chv", ""},    {"cy", "cym", "wel"}, {"da", "dan", ""},    {"de", "deu", "ger"},
    {"dv", "div", ""},    {"dz", "dzo", ""},    {"ee", "ewe", ""},    {"el", "ell", "gre"},
    {"en", "eng", ""},    {"eo", "epo", ""},    {"es", "spa", ""},    {"et", "est", ""},
    {"eu", "eus", "baq"}, {"fa", "fas", "per"}, {"ff", "ful", ""},    {"fi", "fin", ""},
    {"fj", "fij", ""},    {"fo", "fao", ""},    {"fr", "fra", "fre"}, {"fy", "fry", ""},
    {"ga", "gle", ""},    {"gd", "gla", ""},    {"gl", "glg", ""},    {"gn", "grn", ""},
    {"gu", "guj", ""},    {"gv", "glv", ""},    {"ha", "hau", ""},    {"he", "heb", ""},
    {"hi", "hin", ""},    {"ho", "hmo", ""},    {"hr", "hrv", "scr"}, {"ht", "hat", ""},
    {"hu", "hun", ""},    {"hy", "hye", "arm"}, {"hz", "her", ""},    {"ia", "ina", ""},
    {"id", "ind", ""},    {"ie", "ile", ""},    {"ig", "ibo", ""},    {"ii", "iii", ""},
    {"ik", "ipk", ""},    {"io", "ido", ""},    {"is", "isl", "ice"}, {"it", "ita", ""},
    {"iu", "iku", ""},    {"ja", "jpn", ""},    {"jv", "jav", ""},    {"ka", "kat", "geo"},
    {"kg", "kon", ""},    {"ki", "kik", ""},    {"kj", "kua", ""},    {"kk", "kaz", ""},
    {"kl", "kal", ""},    {"km", "khm", ""},    {"kn", "kan", ""},    {"ko", "kor", ""},
    {"kr", "kau", ""},    {"ks", "kas", ""},    {"ku", "kur", ""},    {"kv", "kom", ""},
    {"kw", "cor", ""},    {"ky", "kir", ""},    {"la", "lat", ""},    {"lb", "ltz", ""},
    {"lg", "lug", ""},    {"li", "lim", ""},    {"ln", "lin", ""},    {"lo", "lao", ""},
    {"lt", "lit", ""},    {"lu", "lub", ""},    {"lv", "lav", ""},    {"mg", "mlg", ""},
    {"mh", "mah", ""},    {"mi", "mri", "mao"}, {"mk", "mkd", "mac"}, {"ml", "mal", ""},
    {"mn", "mon", ""},    {"mr", "mar", ""},    {"ms", "msa", "may"}, {"mt", "mlt", ""},
    {"my", "mya", "bur"}, {"na", "nau", ""},    {"nb", "nob", ""},    {"nd", "nde", ""},
    {"ne", "nep", ""},    {"ng", "ndo", ""},    {"nl", "nld", "dut"}, {"nn", "nno", ""},
    {"no", "nor", ""},    {"nr", "nbl", ""},    {"nv", "nav", ""},    {"ny", "nya", ""},
    {"oc", "oci", ""},    {"oj", "oji", ""},    {"om", "orm", ""},    {"or", "ori", ""},
    {"os", "oss", ""},    {"pa", "pan", ""},    {"pi", "pli", ""},    {"pl", "pol", ""},
    {"ps", "pus", ""},    {"pt", "por", ""},    {"qu", "que", ""},    {"rm", "roh", ""},
    {"rn", "run", ""},    {"ro", "ron", "rum"}, {"ru", "rus", ""},    {"rw", "kin", ""},
    {"sa", "san", ""},    {"sc", "srd", ""},    {"sd", "snd", ""},    {"se", "sme", ""},
    {"sg", "sag", ""},    {"si", "sin", ""},    {"sk", "slk", "slo"}, {"sl", "slv", ""},
    {"sm", "smo", ""},    {"sn", "sna", ""},    {"so", "som", ""},    {"sq", "sqi", "alb"},
    {"sr", "srp", "scc"}, {"ss", "ssw", ""},    {"st", "sot", ""},    {"su", "sun", ""},
    {"sv", "swe", ""},    {"sw", "swa", ""},    {"ta", "tam", ""},    {"te", "tel", ""},
    {"tg", "tgk", ""},    {"th", "tha", ""},    {"ti", "tir", ""},    {"tk", "tuk", ""},
    {"tl", "tgl", ""},    {"tn", "tsn", ""},    {"to", "ton", ""},    {"tr", "tur", ""},
    {"ts", "tso", ""},    {"tt", "tat", ""},    {"tw", "twi", ""},    {"ty", "tah", ""},
    {"ug", "uig", ""},    {"uk", "ukr", ""},    {"ur", "urd", ""},    {"uz", "uzb", ""},
    {"ve", "ven", ""},    {"vi", "vie", ""},    {"vo", "vol", ""},    {"wa", "wln", ""},
    {"wo", "wol", ""},    {"xh", "xho", ""},    {"yi", "yid", ""},    {"yo", "yor", ""},
    {"za", "zha", ""},    {"zh", "zho", "chi"}, {"zu", "zul", ""},
};

// Two-letter codes ISO 639-1 has since replaced, and Norwegian, which the interface offers as
// Bokmål: a Norwegian track is meant for its readers.
constexpr std::array<std::array<const char*, 2>, 6> kReplaced = {{
    {"iw", "he"},
    {"in", "id"},
    {"ji", "yi"},
    {"jw", "jv"},
    {"mo", "ro"},
    {"no", "nb"},
}};

// Tags that name no language.
constexpr std::array<const char*, 4> kNoLanguage = {"und", "mis", "mul", "zxx"};

// ASCII-only lower-casing that does not depend on the C locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The characters a tag may hold; both '-' and '_' separate subtags, so "zh_TW" and "zh-TW" read
// alike.
bool IsTagChar(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The lower-cased primary subtag, when the tag is made of subtags and that one is 2 or 3 letters.
std::string PrimarySubtag(std::string_view tag) {
    // Any other character, a space inside the tag included, rejects the whole tag: "en US" gives
    // empty, not "en".
    for (const char c : tag) {
        if (!IsTagChar(c))
            return {};
    }
    // With no separator find_first_of returns npos and substr keeps the whole tag. "x-klingon"
    // gives "x", which is too short; "123" has the right length but fails the letter test below.
    const std::string_view primary = tag.substr(0, tag.find_first_of("-_"));
    if (primary.size() < 2 || primary.size() > 3)
        return {};
    std::string out;
    for (const char c : primary) {
        if (!IsLetter(c))
            return {};
        out.push_back(Lower(c));
    }
    return out;
}

// Called only with a lower-case code of 2 or 3 letters, so the empty third field of most rows
// never matches. The first row naming the code wins: "ger" and "deu" both give "de", "fre" gives
// "fr".
std::string TwoLetterCode(const std::string& code) {
    for (const LanguageCodes& language : kLanguages) {
        if (code == language.one || code == language.terminology || code == language.bibliographic)
            return language.one;
    }
    return code; // a language ISO 639-1 leaves out, or one of its own codes it does not list
}

} // namespace

std::string PrimaryLanguage(std::string_view tag) {
    while (!tag.empty() && tag.front() == ' ')
        tag.remove_prefix(1);
    while (!tag.empty() && tag.back() == ' ')
        tag.remove_suffix(1);
    // Checked before TwoLetterCode, which would hand "und" and the like back unchanged because
    // kLanguages lists none of them.
    const std::string primary = PrimarySubtag(tag);
    for (const char* none : kNoLanguage) {
        if (primary == none)
            return {};
    }
    // An empty primary skips the lookup and stays empty through the replacement loop, since every
    // old code there is non-empty.
    std::string code = primary.empty() ? primary : TwoLetterCode(primary);
    // No replacement is itself an old code, so one pass suffices: "iw" becomes "he", and "nor"
    // first becomes "no" through the table and then "nb" here.
    for (const auto& [old, current] : kReplaced) {
        if (code == old)
            code = current;
    }
    return code;
}

bool LanguageMatchesInterface(std::string_view trackLanguage, std::string_view interfaceCode) {
    const std::string track = PrimaryLanguage(trackLanguage);
    // Without the empty check, a track with no usable language would match an interface code that
    // also reduces to empty. "chi" and "zh-tw" both reduce to "zh" and so match.
    return !track.empty() && track == PrimaryLanguage(interfaceCode);
}

// Language outranks the default flag: a later track in the interface language wins over an earlier
// default track. Returning 0 for an empty list means the caller has to check the size before
// indexing.
std::size_t ChooseAudioTrack(const std::vector<TrackInfo>& audioTracks, std::string_view interfaceCode) {
    for (std::size_t i = 0; i < audioTracks.size(); ++i) {
        if (LanguageMatchesInterface(audioTracks[i].language, interfaceCode))
            return i;
    }
    for (std::size_t i = 0; i < audioTracks.size(); ++i) {
        if (audioTracks[i].isDefault)
            return i;
    }
    return 0;
}
