#pragma once
// Small file-system steps the player takes in several places.
#include <cstddef>
#include <optional>
#include <string>

// The path made whole against this process's current folder (GetFullPathNameW); as given when
// the system cannot complete it.
std::u16string FullPathName(const std::u16string& path);

struct CappedFileBytes {
    std::optional<std::string> bytes; // none when the file cannot be opened or read, or is too large
    bool tooLarge = false;            // larger than the cap: refused unread
};

// A whole small file (a playlist, a subtitle file) read in one piece, shared with writers.
CappedFileBytes ReadCappedFile(const std::u16string& path, std::size_t maxBytes);
