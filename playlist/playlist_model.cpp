/*
 * Holds the rules for the shared playlist and currentIndex from playlist_state.h, and reaches
 * files and the engine only through PlaylistHost callbacks. A map from ASCII-lowered path to first
 * index lets AddItem refuse duplicates without scanning the list. ReplacePlaylist, RemoveItem and
 * ClearPlaylistItems rebuild that map, and EnsureIndex rebuilds it when the list's size changed
 * elsewhere. OpenPaths sorts the given paths into playlist entries, media, other files and
 * folders. It then either opens one media file together with its folder's media in natural order,
 * or appends everything and opens the first. StepItem and AdvanceAtEnd move only between items of
 * the same kind, audio or not.
 */
#include "playlist/playlist_model.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.h"
#include "playlist/media_types.h"
#include "playlist/path_rules.h"
#include "playlist/playlist_state.h"

namespace {

// Lower-cased path -> index of its first item: AddItem answers without scanning the list, so
// a folder of many thousands of files enters in one pass.
std::unordered_map<std::u16string, int> firstIndexOf;
// The list size the map was last built for. Only a change in size triggers a rebuild, so changes
// of the same length must go through ReplacePlaylist.
size_t indexedItems = 0;

// emplace keeps the first index of each lowered path. With "A.mp4" at 0 and "a.mp4" at 1, the map
// holds 0 for "a.mp4".
void RebuildIndex() {
    firstIndexOf.clear();
    firstIndexOf.reserve(playlist.size());
    for (size_t i = 0; i < playlist.size(); ++i)
        firstIndexOf.emplace(AsciiLowered(playlist[i]), static_cast<int>(i));
    indexedItems = playlist.size();
}

void EnsureIndex() {
    if (indexedItems != playlist.size())
        RebuildIndex(); // the list was replaced behind the index's back
}

// Folders are listed after the rest is added. Media takes playlist entries too, and others holds
// existing files without a media extension.
struct SortedPaths {
    std::vector<std::u16string> folders, media, others;
    bool fromPlaylist = false; // an explicit list: never widened to its first entry's folder
};

using ReadPlaylists = std::unordered_set<std::u16string>;

// Appends the entries of the playlist at path; depth 0 is a playlist given by the user.
bool AppendPlaylist(const PlaylistHost& host, const std::u16string& path, int depth, ReadPlaylists& read,
                    std::vector<std::u16string>& out) {
    // The key is lowered, so a playlist named twice in different case is read once. Returning true
    // keeps the repeat from counting as a failure.
    if (!read.insert(AsciiLowered(path)).second)
        return true; // already read in this open: its entries are in the list
    const auto entries = host.readPlaylist(path);
    if (!entries)
        return false;
    // Only the top playlist (depth 0) expands the playlists it names; at depth 1 they are dropped.
    // A nested playlist that cannot be read is skipped, because the recursive result is ignored.
    for (const auto& entry : *entries) {
        if (!HasPlaylistExtension(entry))
            out.push_back(entry);
        else if (depth == 0)
            AppendPlaylist(host, entry, depth + 1, read, out);
    }
    return true;
}

// A host without readPlaylist makes ".m3u" files fall through to the other kinds. A folder named
// like a playlist still counts as a folder.
bool IsPlaylistFile(const PlaylistHost& host, const std::u16string& path, const FileAttributes& attributes) {
    return host.readPlaylist && HasPlaylistExtension(path) && !attributes.isDirectory;
}

SortedPaths SortByKind(const PlaylistHost& host, const std::vector<std::u16string>& paths) {
    SortedPaths sorted;
    ReadPlaylists read;
    for (const auto& path : paths) {
        if (path.empty())
            continue;
        // The order of tests decides the kind: playlist, then existing folder, then media
        // extension (even for a missing file), then any other existing file. A missing path
        // without a media extension is dropped.
        const FileAttributes attributes = host.attributes(path);
        if (IsPlaylistFile(host, path, attributes)) {
            AppendPlaylist(host, path, 0, read, sorted.media);
            // This is set even when the playlist could not be read. A lone media file given beside
            // an unreadable playlist is therefore appended, not widened to its folder.
            sorted.fromPlaylist = true;
        } else if (attributes.exists && attributes.isDirectory) {
            sorted.folders.push_back(path);
        } else if (HasMediaExtension(path)) {
            sorted.media.push_back(path);
        } else if (attributes.exists) {
            sorted.others.push_back(path);
        }
    }
    return sorted;
}

// Keeps non-folder entries with a media extension, in listing order and joined to the folder. The
// result is nullopt only when the listing fails.
std::optional<std::vector<std::u16string>> MediaInFolder(const PlaylistHost& host,
                                                         const std::u16string& folder) {
    const auto entries = host.listFolder(JoinFolderAndName(folder, u"*"));
    if (!entries)
        return std::nullopt;
    std::vector<std::u16string> media;
    for (const auto& entry : *entries) {
        if (entry.isDirectory)
            continue;
        std::u16string path = JoinFolderAndName(folder, entry.name);
        if (HasMediaExtension(path))
            media.push_back(std::move(path));
    }
    return media;
}

// The listing's own spelling of path: the exact one if present (a folder may be case-sensitive),
// else the one the file system takes as the same file.
std::vector<std::u16string>::const_iterator FindInListing(const PlaylistHost& host,
                                                          const std::vector<std::u16string>& media,
                                                          const std::u16string& path) {
    const auto exact = std::find(media.begin(), media.end(), path);
    if (exact != media.end())
        return exact;
    return std::find_if(media.begin(), media.end(),
                        [&](const std::u16string& listed) { return host.samePath(listed, path); });
}

// The sorted sibling list and the position of path in it, when the folder can be listed.
std::optional<std::pair<std::vector<std::u16string>, int>> SiblingsOf(const PlaylistHost& host,
                                                                      const std::u16string& path) {
    // Paths of 260 units or more are opened alone, without listing their folder.
    if (path.size() >= kMaxSiblingPathUnits)
        return std::nullopt;
    bool removed = false;
    // removed reports whether a file part was stripped. A bare name, or one with no folder left,
    // has nothing to list.
    const std::u16string folder = RemoveFileSpec(path, removed);
    if (!removed || folder.empty())
        return std::nullopt;
    auto media = MediaInFolder(host, folder);
    if (!media)
        return std::nullopt;
    // stable_sort keeps listing order among names the natural comparison calls equal.
    std::stable_sort(media->begin(), media->end(), [&](const std::u16string& a, const std::u16string& b) {
        return host.compareNatural(a, b) < 0;
    });
    // A path not found in the listing (gone since, for example) makes the caller open it alone.
    const auto found = FindInListing(host, *media, path);
    if (found == media->end())
        return std::nullopt;
    const int target = static_cast<int>(found - media->begin());
    return std::make_pair(std::move(*media), target);
}

bool SameKind(int index, bool audio) {
    return IsAudioItem(playlist[static_cast<size_t>(index)]) == audio;
}

} // namespace

bool AsciiSamePath(const std::u16string& a, const std::u16string& b) {
    return AsciiEqualsNoCase(a, b);
}

// emplace inserts only a new lowered path, giving it the index it is about to get. With
// [C:\a.mp4], AddItem("C:\A.MP4") returns 0 and leaves the list as it is.
int AddItem(const std::u16string& path) {
    EnsureIndex();
    const auto [it, inserted] = firstIndexOf.emplace(AsciiLowered(path), static_cast<int>(playlist.size()));
    if (inserted) {
        playlist.push_back(path);
        indexedItems = playlist.size();
    }
    return it->second;
}

void ReplacePlaylist(std::vector<std::u16string> items) {
    playlist = std::move(items);
    RebuildIndex();
}

void OpenPaths(const PlaylistHost& host, const std::vector<std::u16string>& paths) {
    const SortedPaths sorted = SortByKind(host, paths);
    // The sibling rule applies only to exactly one media path given directly. A second media file,
    // any folder, any other file or any playlist switches to appending.
    if (sorted.media.size() == 1 && !sorted.fromPlaylist && sorted.folders.empty() && sorted.others.empty()) {
        OpenWithSiblings(host, sorted.media.front());
        return;
    }
    std::optional<int> first;
    // Media and playlist entries go before other files, whatever order they were given in. first
    // may be an item that was already listed.
    for (const auto* list : {&sorted.media, &sorted.others}) {
        for (const auto& path : *list) {
            const int index = AddItem(path);
            if (!first)
                first = index;
        }
    }
    host.repaintAll();
    // The first item opens even when something is current. AddFolder, by contrast, opens only when
    // nothing is current.
    if (first)
        host.openItem(*first);
    // Each folder opens its first file only when nothing is current by then.
    for (const auto& folder : sorted.folders)
        AddFolder(host, folder);
}

std::optional<std::vector<std::u16string>> ExpandPlaylist(const PlaylistHost& host,
                                                          const std::u16string& path) {
    ReadPlaylists read;
    std::vector<std::u16string> entries;
    if (!AppendPlaylist(host, path, 0, read, entries))
        return std::nullopt;
    return entries;
}

void OpenWithSiblings(const PlaylistHost& host, const std::u16string& path) {
    auto siblings = SiblingsOf(host, path);
    int target = 0;
    if (siblings) {
        // The folder's sorted media replace the list, and the file opens at its place. Given ep10,
        // ep2, ep1 and the path ep2, the list becomes [ep1, ep2, ep10] and index 1 opens.
        ReplacePlaylist(std::move(siblings->first));
        target = siblings->second;
    } else {
        ReplacePlaylist({path});
    }
    // An index into the old list is meaningless now. It stays -1 if openItem declines to open.
    currentIndex = -1;
    host.openItem(target);
}

void AddFolder(const PlaylistHost& host, const std::u16string& folder) {
    const auto media = MediaInFolder(host, folder);
    if (!media)
        return;
    std::optional<int> first;
    for (const auto& path : *media) {
        const int index = AddItem(path);
        if (!first)
            first = index;
    }
    host.repaintAll();
    if (currentIndex == -1 && first)
        host.openItem(*first);
}

// Walks from currentIndex by delta at most n times and opens the first item of the current kind.
// With no valid current item, audio is false and only non-audio items qualify. Example: n=3,
// currentIndex=2, delta=+1, repeat All: i=3 wraps to 0.
bool StepItem(const PlaylistHost& host, int delta, RepeatMode repeat) {
    const int n = static_cast<int>(playlist.size());
    if (n == 0)
        return false;
    const bool audio = CurrentIndexValid() && IsAudioItem(playlist[static_cast<size_t>(currentIndex)]);
    int i = currentIndex;
    for (int step = 0; step < n; ++step) {
        i += delta;
        if (i < 0 || i >= n) {
            // Without repeat all, either end stops the walk, even when a matching item lies past
            // the wrap.
            if (repeat != RepeatMode::All)
                return false;
            i = i < 0 ? n - 1 : 0;
        }
        if (SameKind(i, audio)) {
            host.openItem(i);
            return true;
        }
    }
    return false;
}

void RemoveItem(int index) {
    if (index < 0 || index >= static_cast<int>(playlist.size()))
        return;
    playlist.erase(playlist.begin() + index);
    if (index == currentIndex)
        currentIndex = -1; // the media goes on playing, no longer listed
    else if (index < currentIndex)
        --currentIndex;
    // Every later index shifted down by one, so the map is rebuilt from scratch.
    RebuildIndex();
}

void ClearPlaylistItems() {
    playlist.clear();
    currentIndex = -1;
    RebuildIndex();
}

void AdvanceAtEnd(const PlaylistHost& host, RepeatMode repeat, bool sessionEngine) {
    // The session engine restarts its media even when it is no longer listed (currentIndex -1).
    // The other engine needs a listed item to reopen.
    if (repeat == RepeatMode::One && (sessionEngine || currentIndex >= 0)) {
        if (sessionEngine)
            host.restartCurrent();
        else
            host.openItem(currentIndex);
        return;
    }
    // Whether a step opened an item decides, not whether the index moved: with repeat all and a
    // single item of its kind the step reopens the same index, and that must keep playing.
    if (StepItem(host, +1, repeat))
        return;
    // This is reached under repeat all only when no item of the current kind exists, for example
    // currentIndex -1 and only audio items. Item 0 then opens whatever its kind.
    if (!sessionEngine && repeat == RepeatMode::All && !playlist.empty()) {
        host.openItem(0);
        return;
    }
    // Repeat off past the last item of the current kind, or an empty list, holds playback.
    host.holdAtEnd();
}
