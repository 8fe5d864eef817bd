#pragma once
// What the context-menu entry accepts and what each launch is made of, decided from path text and
// file facts that the Windows layer reads.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One row of the command table: the entry's title (a catalog key), the text put in front of each
// quoted path, and the most items the entry is shown for.
struct CmdSpec {
    const wchar_t* title;
    const char16_t* argumentPrefix;
    std::uint32_t maxCount;
};

inline constexpr size_t kSelectionCap = 15;

// The 23 media types the player accepts (".mp4" ... ".ts"); ASCII letters compared without case.
bool IsAcceptedExtension(std::u16string_view extension);

enum class PathKind { Missing, Folder, File };

// The extension with its dot as the platform finds it in path text, empty when there is none.
using ExtensionOfPath = std::function<std::u16string(const std::u16string&)>;

struct SelectionFacts {
    std::function<PathKind(const std::u16string&)> kindOf;
    ExtensionOfPath extensionOf;
};

// What the selection's names alone say. Refused: an item without a file-system path (nullopt),
// none or more than 15 items, or a type the player does not accept. Otherwise only the disk can
// tell whether each name is an existing file rather than a folder or nothing.
enum class NameVerdict { Refused, NeedsDisk };
NameVerdict JudgeNames(const std::vector<std::optional<std::u16string>>& items,
                       const ExtensionOfPath& extensionOf);

// The selection's paths when the entry applies to it: the names are not refused (see JudgeNames)
// and each path is an existing file.
std::optional<std::vector<std::u16string>>
EligiblePaths(const std::vector<std::optional<std::u16string>>& items, const SelectionFacts& facts);

// The launch arguments for one path: the prefix, then the path in double quotes.
std::u16string LaunchArguments(std::u16string_view prefix, std::u16string_view path);

// The spawn log's line for one launch: "SPAWN", a tab, the program in double quotes, a blank, the
// arguments.
std::u16string SpawnLogLine(std::u16string_view exe, std::u16string_view args);
