/*
 * Binds the portable playlist rules to Windows and turns user actions into calls on them.
 * WindowsPlaylistHost maps each PlaylistHost callback to Win32 or engine calls.
 * PlaylistReadingHost adds M3U reading and records failures in a PlaylistProblems, which is
 * reported once the command is done. User paths go through OpenPathsFromUser. The end of a media
 * goes through AdvanceAtEndNow, which wraps holdAtEnd to learn whether playback stopped.
 */
#include "playlist/playlist_win.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "base/wide_win.h"
#include "engine/engine_state.h"
#include "engine/engine_win.h"
#include "engine/playback_controls_win.h"
#include "engine/session/session_engine_win.h"
#include "i18n/i18n_win.h"
#include "playlist/m3u.h"
#include "playlist/media_types.h"
#include "playlist/playlist_state.h"

PlaylistEvents playlistEvents;

namespace {

void RepaintAllWindows() {
    if (playlistEvents.repaintAll)
        playlistEvents.repaintAll();
}

// Any failure, a missing file included, gives exists=false.
FileAttributes ReadAttributes(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {};
    return {true, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

// The "." and ".." entries FindFirstFileW returns are marked as folders, so MediaInFolder skips
// them.
std::optional<std::vector<FolderEntry>> ListFolder(const std::u16string& pattern) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(pattern), &found);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<FolderEntry> entries;
    do {
        entries.push_back({U16(found.cFileName), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

// The file system's own case rule: an ordinal comparison that folds every letter it upper-cases.
bool SameFilePath(const std::u16string& a, const std::u16string& b) {
    return CompareStringOrdinal(Wide(a), static_cast<int>(a.size()), Wide(b), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

void HoldAtEnd() {
    engine.paused = true;
    RepaintAllWindows();
}

void RestartCurrentFromZero() { SeekTo(0); }

} // namespace

PlaylistHost WindowsPlaylistHost() {
    PlaylistHost host;
    host.attributes = ReadAttributes;
    host.listFolder = ListFolder;
    host.compareNatural = [](const std::u16string& a, const std::u16string& b) {
        return StrCmpLogicalW(Wide(a), Wide(b));
    };
    host.samePath = SameFilePath;
    host.openItem = OpenItem;
    host.repaintAll = RepaintAllWindows;
    host.restartCurrent = RestartCurrentFromZero;
    host.holdAtEnd = HoldAtEnd;
    return host;
}

// currentIndex changes only when the engine can open and the index is in range.
void OpenItem(int index) {
    if (!EngineCanOpen() || index < 0 || index >= static_cast<int>(playlist.size()))
        return;
    currentIndex = index;
    OpenMedia(playlist[static_cast<size_t>(index)]);
}

PlaylistHost PlaylistReadingHost(PlaylistProblems& problems) {
    PlaylistHost host = WindowsPlaylistHost();
    // The lambda holds problems by reference, so the host must not outlive the PlaylistProblems it
    // was made with.
    host.readPlaylist = [&problems](const std::u16string& path) { return ReadPlaylistFile(path, problems); };
    return host;
}

void OpenPathsFromUser(const std::vector<std::u16string>& paths) {
    PlaylistProblems problems;
    OpenPaths(PlaylistReadingHost(problems), paths);
    // Only now: the other paths are in the list and playing while the message waits.
    TellPlaylistProblems(problems);
}

void DropFiles(HDROP drop) {
    std::vector<std::u16string> paths;
    // 0xFFFFFFFF asks for the file count. Each length excludes the terminator, so the buffer gets
    // one unit more; a zero length is skipped.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0)
            continue;
        std::wstring path(length + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        paths.push_back(U16(path.c_str(), length));
    }
    // The drop handle is released before opening; the paths live on only in their copies.
    DragFinish(drop);
    OpenPathsFromUser(paths);
    if (playlistEvents.owner)
        SetForegroundWindow(playlistEvents.owner);
}

bool AdvanceAtEndNow(RepeatMode repeat) {
    bool held = false;
    PlaylistHost host = WindowsPlaylistHost();
    // Only this host's holdAtEnd sets held, so the result is true exactly when AdvanceAtEnd ended
    // in a hold.
    host.holdAtEnd = [&held] {
        HoldAtEnd();
        held = true;
    };
    AdvanceAtEnd(host, repeat, engine.engineKind == EngineKind::Session);
    return held;
}

void ClearPlaylist() {
    ClearPlaylistItems();
    // Cleared before the window layer's layout and list-cleared callbacks run.
    engine.hasVideo = false;
    if (playlistEvents.layoutChildren)
        playlistEvents.layoutChildren();
    if (playlistEvents.listCleared)
        playlistEvents.listCleared();
}
