/*
 * Decides from names and disk facts whether the menu entry applies, and builds the texts for each
 * launch and its log line. JudgeNames is the name-only pass. EligiblePaths repeats that pass and
 * then asks the injected kindOf about each path, so the caller supplies the disk queries through
 * SelectionFacts.
 */
#include "shellext/selection.h"

#include "base/ascii.h"

namespace {

constexpr std::u16string_view kAcceptedExtensions[] = {
    u".mp4", u".m4v",  u".mkv", u".webm", u".avi", u".mov",  u".wmv", u".flv",
    u".mpg", u".mpeg", u".3gp", u".m2ts", u".mts", u".ogv",  u".mp3", u".m4a",
    u".aac", u".flac", u".wav", u".wma",  u".ogg", u".opus", u".ts",
};

} // namespace

bool IsAcceptedExtension(std::u16string_view extension) {
    for (const auto accepted : kAcceptedExtensions) {
        // The whole extension, dot included, must match, so ".m2ts" matches its own entry and
        // never ".ts".
        if (AsciiEqualsNoCase(extension, accepted))
            return true;
    }
    return false;
}

NameVerdict JudgeNames(const std::vector<std::optional<std::u16string>>& items,
                       const ExtensionOfPath& extensionOf) {
    // Empty selections and those over kSelectionCap (15) are refused before any extension is read.
    if (items.empty() || items.size() > kSelectionCap)
        return NameVerdict::Refused;
    for (const auto& item : items) {
        // An item without a path is virtual: nothing the player could open.
        if (!item || !IsAcceptedExtension(extensionOf(*item)))
            return NameVerdict::Refused;
    }
    return NameVerdict::NeedsDisk;
}

std::optional<std::vector<std::u16string>>
EligiblePaths(const std::vector<std::optional<std::u16string>>& items, const SelectionFacts& facts) {
    if (JudgeNames(items, facts.extensionOf) == NameVerdict::Refused)
        return std::nullopt;
    std::vector<std::u16string> paths;
    for (const auto& item : items) {
        // JudgeNames has already refused nullopt items, so each item holds a path here. A single
        // folder or missing path refuses the whole selection.
        if (facts.kindOf(*item) != PathKind::File)
            return std::nullopt;
        paths.push_back(*item);
    }
    return paths;
}

// The path goes between quotes as it stands: an empty prefix and C:\v\a b.mkv give "C:\v\a b.mkv".
std::u16string LaunchArguments(std::u16string_view prefix, std::u16string_view path) {
    std::u16string args(prefix);
    args += u'"';
    args += path;
    args += u'"';
    return args;
}

// Example: exe C:\p\play.exe and args "C:\v\a.mkv" give SPAWN, a tab, then "C:\p\play.exe"
// "C:\v\a.mkv".
std::u16string SpawnLogLine(std::u16string_view exe, std::u16string_view args) {
    std::u16string line = u"SPAWN\t\"";
    line += exe;
    line += u"\" ";
    line += args;
    return line;
}
