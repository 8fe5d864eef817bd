#include "subtitles/sidecar.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/tracks/track_language.h"

namespace {

// A name carries a language and a few flags; more tags than this are not a sidecar's.
constexpr std::size_t kMaxTags = 8;

// Case folding for the scripts of file names users tell apart only by case: Latin (with
// Latin-1 and Extended-A), Greek and Cyrillic capitals become small letters.
char16_t FoldCase(char16_t c) {
    const bool latin1Capital = c >= 0x00C0 && c <= 0x00DE && c != 0x00D7;
    const bool greekCapital = c >= 0x0391 && c <= 0x03A9 && c != 0x03A2;
    if ((c >= u'A' && c <= u'Z') || latin1Capital || greekCapital || (c >= 0x0410 && c <= 0x042F))
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x0400 && c <= 0x040F)
        return static_cast<char16_t>(c + 0x50);
    const bool evenCapitals = (c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177);
    const bool oddCapitals = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
    if ((evenCapitals && c % 2 == 0) || (oddCapitals && c % 2 == 1))
        return static_cast<char16_t>(c + 1);
    return c == 0x0178 ? char16_t{0x00FF} : c;
}

std::u16string Folded(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = FoldCase(c);
    return out;
}

// A language and the names it goes by in file names, folded.
struct LanguageNames {
    const char* code;
    std::array<std::u16string_view, 4> names;
};

// Names of languages as release groups and users write them: in English, in the language itself
// (with and without its accents), and a few codes of their own ("chs", "cht", "pob").
constexpr LanguageNames kLanguageNames[] = {
    {"en", {u"english"}},
    {"ko", {u"korean", u"\uD55C\uAD6D\uC5B4"}},
    {"ja", {u"japanese", u"\u65E5\u672C\u8A9E"}},
    {"zh", {u"chinese", u"\u4E2D\u6587"}},
    {"zh-hans", {u"chs", u"\u7B80\u4F53", u"\u7B80\u4F53\u4E2D\u6587"}},
    {"zh-hant", {u"cht", u"\u7E41\u9AD4", u"\u7E41\u9AD4\u4E2D\u6587"}},
    {"de", {u"german", u"deutsch"}},
    {"fr", {u"french", u"fran\u00E7ais", u"francais"}},
    {"es", {u"spanish", u"espa\u00F1ol", u"espanol", u"castellano"}},
    {"nl", {u"dutch", u"nederlands"}},
    {"ru", {u"russian", u"\u0440\u0443\u0441\u0441\u043A\u0438\u0439"}},
    {"ms", {u"malay", u"melayu"}},
    {"vi", {u"vietnamese"}},
    {"nb", {u"norwegian", u"norsk", u"bokm\u00E5l"}},
    {"sv", {u"swedish", u"svenska"}},
    {"sk", {u"slovak", u"sloven\u010Dina", u"slovencina"}},
    {"ar", {u"arabic", u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629"}},
    {"uk", {u"ukrainian", u"\u0443\u043A\u0440\u0430\u0457\u043D\u0441\u044C\u043A\u0430"}},
    {"it", {u"italian", u"italiano"}},
    {"id", {u"indonesian", u"indonesia"}},
    {"cs", {u"czech", u"\u010De\u0161tina", u"cestina"}},
    {"th", {u"thai", u"\u0E44\u0E17\u0E22"}},
    {"tr", {u"turkish", u"t\u00FCrk\u00E7e", u"turkce"}},
    {"fa", {u"persian", u"farsi", u"\u0641\u0627\u0631\u0633\u06CC"}},
    {"pt", {u"portuguese", u"portugu\u00EAs", u"portugues"}},
    {"pt-br", {u"brazilian", u"pob"}},
    {"pl", {u"polish", u"polski"}},
    {"hi", {u"hindi", u"\u0939\u093F\u0928\u094D\u0926\u0940"}},
    {"da", {u"danish", u"dansk"}},
    {"fi", {u"finnish", u"suomi"}},
    {"el", {u"greek", u"\u03B5\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC"}},
    {"he", {u"hebrew", u"\u05E2\u05D1\u05E8\u05D9\u05EA"}},
    {"hu", {u"hungarian", u"magyar"}},
    {"ro", {u"romanian"}},
    {"hr", {u"croatian", u"hrvatski"}},
    {"sr", {u"serbian", u"srpski"}},
    {"bg", {u"bulgarian"}},
    {"ca", {u"catalan"}},
};

struct SidecarTags {
    std::string language;
    bool forced = false;
    bool hearingImpaired = false;
    bool isDefault = false;
};

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiAlnum(char16_t c) {
    return IsAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// A language code: two or three letters, then subtags of letters and digits after '-' or '_'
// ("en", "eng", "pt-BR", "zh_Hant").
bool IsLanguageCode(std::u16string_view tag) {
    std::size_t primary = 0;
    while (primary < tag.size() && IsAsciiLetter(tag[primary]))
        ++primary;
    if (primary < 2 || primary > 3)
        return false;
    for (std::size_t i = primary; i < tag.size(); ++i) {
        const bool separator = tag[i] == u'-' || tag[i] == u'_';
        const bool follows = i + 1 < tag.size() && IsAsciiAlnum(tag[i + 1]);
        if (!IsAsciiAlnum(tag[i]) && !(separator && follows && tag[i - 1] != u'-' && tag[i - 1] != u'_'))
            return false;
    }
    return true;
}

std::string AsciiText(std::u16string_view tag) {
    return std::string(tag.begin(), tag.end()); // only called for ASCII letters, digits, '-', '_'
}

// "pt-BR" -> "pt-br", "ger" -> "de"; a code that names no known language stays as written.
std::string NormalisedCode(std::u16string_view tag) {
    const std::string written = AsciiText(tag);
    const std::string primary = PrimaryLanguage(written);
    if (primary.size() != 2)
        return written;
    std::string code = primary;
    const std::size_t separator = written.find_first_of("-_");
    for (std::size_t i = separator; separator != std::string::npos && i < written.size(); ++i)
        code.push_back(written[i] == '_' ? '-'
                                         : static_cast<char>(FoldCase(static_cast<char16_t>(written[i]))));
    return code;
}

std::optional<std::string> LanguageOfName(const std::u16string& folded) {
    for (const LanguageNames& language : kLanguageNames) {
        for (const std::u16string_view name : language.names) {
            if (!name.empty() && folded == name)
                return std::string(language.code);
        }
    }
    return std::nullopt;
}

// Reads one tag into tags; false for a tag that is neither a flag nor a language.
bool ReadTag(std::u16string_view tag, SidecarTags& tags) {
    const std::u16string folded = Folded(tag);
    if (folded == u"forced" || folded == u"foreign") {
        tags.forced = true;
    } else if (folded == u"sdh" || folded == u"cc") {
        tags.hearingImpaired = true;
    } else if (folded == u"default") {
        tags.isDefault = true;
    } else if (const auto named = LanguageOfName(folded)) {
        tags.language = tags.language.empty() ? *named : tags.language;
    } else if (IsLanguageCode(tag)) {
        tags.language = tags.language.empty() ? NormalisedCode(tag) : tags.language;
    } else {
        return false;
    }
    return true;
}

// The tags between the base name and the extension; the video's own extension among them means
// nothing ("Film.mkv.srt": tools that add ".srt" to the whole file name).
std::optional<SidecarTags> ReadTags(std::u16string_view tagText, const std::u16string& videoExtension) {
    SidecarTags tags;
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const std::size_t dot = tagText.find(u'.', start);
        const std::u16string_view tag = tagText.substr(start, dot - start);
        if (tag.empty() || ++count > kMaxTags)
            return std::nullopt;
        if (Folded(tag) != videoExtension && !ReadTag(tag, tags))
            return std::nullopt;
        if (dot == std::u16string_view::npos)
            return tags;
        start = dot + 1;
    }
}

std::u16string_view FileNameOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// The subfolder part of a listed name: empty for the video's folder, the folded folder name for
// Subs and Subtitles; nothing for any other place.
std::optional<std::u16string> SubfolderOf(std::u16string_view path) {
    const std::size_t slash = path.find_first_of(u"\\/");
    if (slash == std::u16string_view::npos)
        return std::u16string();
    if (path.find_first_of(u"\\/", slash + 1) != std::u16string_view::npos)
        return std::nullopt;
    std::u16string folder = Folded(path.substr(0, slash));
    if (folder == u"subs" || folder == u"subtitles")
        return folder;
    return std::nullopt;
}

struct Video {
    std::u16string foldedBase;      // "film" for "Film.MKV"
    std::u16string foldedExtension; // "mkv"
};

Video VideoOf(std::u16string_view videoName) {
    const std::u16string_view name = FileNameOf(videoName);
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return {Folded(name), {}};
    return {Folded(name.substr(0, dot)), Folded(name.substr(dot + 1))};
}

// The sidecar a listed name is, when it is one of the video.
std::optional<Sidecar> ReadSidecar(const std::u16string& path, const Video& video) {
    const std::u16string_view name = FileNameOf(path);
    const std::size_t baseEnd = video.foldedBase.size();
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || dot < baseEnd || name[baseEnd] != u'.' ||
        Folded(name.substr(0, baseEnd)) != video.foldedBase)
        return std::nullopt;
    const std::optional<SubtitleFormat> format = FormatFromExtension(name.substr(dot));
    if (!format)
        return std::nullopt;
    const std::optional<SidecarTags> tags =
        dot == baseEnd ? SidecarTags{}
                       : ReadTags(name.substr(baseEnd + 1, dot - baseEnd - 1), video.foldedExtension);
    if (!tags)
        return std::nullopt;
    return Sidecar{path, *format, tags->language, tags->forced, tags->hearingImpaired, tags->isDefault};
}

struct FoundSidecar {
    std::u16string folder;
    std::u16string foldedName;
    Sidecar sidecar;
};

bool ComesBefore(const FoundSidecar& a, const FoundSidecar& b) {
    if (a.folder != b.folder)
        return a.folder < b.folder; // the video's own folder, "", sorts first
    if (a.foldedName != b.foldedName)
        return a.foldedName < b.foldedName;
    return a.sidecar.path < b.sidecar.path;
}

} // namespace

std::vector<Sidecar> FindSidecars(std::u16string_view videoName, const std::vector<std::u16string>& names) {
    const Video video = VideoOf(videoName);
    std::vector<FoundSidecar> found;
    for (const std::u16string& path : names) {
        const std::optional<std::u16string> folder = SubfolderOf(path);
        if (!folder)
            continue;
        if (auto sidecar = ReadSidecar(path, video))
            found.push_back({*folder, Folded(FileNameOf(path)), std::move(*sidecar)});
    }
    std::sort(found.begin(), found.end(), ComesBefore);
    std::vector<Sidecar> sidecars;
    for (FoundSidecar& entry : found)
        sidecars.push_back(std::move(entry.sidecar));
    return sidecars;
}
