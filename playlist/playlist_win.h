#pragma once
// The playlist's Windows side: the real file system, natural order, dialogs and drops.
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "playlist/playlist_model.h"

// What the playlist needs from the window layer above it, filled in once at start-up.
struct PlaylistEvents {
    HWND owner = nullptr; // owner of the dialogs and message boxes; brought forward after a drop
    std::function<void()> repaintAll;
    std::function<void()> layoutChildren;
    std::function<void()> listCleared; // the window returns to its size and the panel to its top
};

extern PlaylistEvents playlistEvents;

PlaylistHost WindowsPlaylistHost();

// What the playlist files of one command could not read; the user is told once, afterwards.
struct PlaylistProblems {
    bool unreadable = false;
    bool tooLarge = false;
};
// WindowsPlaylistHost that also reads playlist files (ReadPlaylistFile), noting what failed.
PlaylistHost PlaylistReadingHost(PlaylistProblems& problems);

// Makes item index current and hands its path to the engine; nothing happens for an index
// outside the list or when the engine has nothing to open with.
void OpenItem(int index);

// The intake for command-line paths, hand-offs, drops and the Open dialog; a playlist file among
// them adds its entries in its place (see OpenPaths).
void OpenPathsFromUser(const std::vector<std::u16string>& paths);
void DropFiles(HDROP drop);
void ShowOpenFileDialog();
void ShowAddFolderDialog();
void ClearPlaylist();

// The end of the current media; true when the end of the list was reached (playback holds).
bool AdvanceAtEndNow(RepeatMode repeat);

// M3U: the commands, and the file operations under them.
void OpenPlaylistFile();
void SavePlaylistFile();
// The Save command after its dialog: writes the playlist and tells the user when that failed.
void SavePlaylistAs(const std::u16string& path);
// True only when the whole text is written and in place; the old file stays as it was otherwise.
bool WriteM3u(const std::u16string& path);
// Adds a playlist file's entries; false when the file cannot be read or is too large (the user
// is told about a file above the size limit). Opens the first entry when nothing is current.
bool AddPlaylistFile(const std::u16string& path);

// A playlist file's entries, decoded as files written for the interface language are (M3U8 as
// UTF-8); nullopt when it cannot be read or is too large, noted in problems.
std::optional<std::vector<std::u16string>> ReadPlaylistFile(const std::u16string& path,
                                                            PlaylistProblems& problems);
void TellPlaylistProblems(const PlaylistProblems& problems);

// The message boxes of the playlist commands; ShowUiMessageBox, unless a test looks at the text
// in its place.
extern int (*showPlaylistMessage)(HWND owner, const std::u16string& text, const std::u16string& caption,
                                  UINT style);
