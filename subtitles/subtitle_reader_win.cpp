/*
 * Runs each subtitle reading on its own detached thread. Every result reaches a window as a posted
 * WM_APP_SUBTITLES message carrying a heap SubtitleNews, which the handler takes back with
 * TakeSubtitleNews. A video reading lists the folder and its subs or subtitles subfolders, reads
 * the matching sidecars, then reads embedded text tracks: it posts the combined track list once
 * and cue batches as they come. A user-file reading posts one track or a failure kind. Each job
 * holds a shared cancel flag that Post checks before sending anything.
 */
#include "subtitles/subtitle_reader_win.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

#include "base/ascii.h"
#include "base/file_system_win.h"
#include "base/path_text.h"
#include "base/text_decode_win.h"
#include "base/wide_win.h"
#include "subtitles/embedded_text_win.h"
#include "subtitles/sidecar.h"
#include "subtitles/subtitle_file.h"

namespace {

// A folder of a whole season may hold thousands of files; subtitle files among them are kept
// up to this many, which no real folder reaches.
constexpr std::size_t kMaxListedNames = 20000;

// Raised before each thread is created. It is lowered when the thread function returns, or at once
// if creation fails.
std::atomic<int> runningReaders{0};
std::mutex cancelLock;
// Guarded by cancelLock. Only video readings are stored here; user-file readings get flags that
// nothing here sets.
std::shared_ptr<std::atomic<bool>> currentCancel; // the video's reading

struct ReadJob {
    HWND window = nullptr;
    std::u16string path;
    std::int64_t generation = 0;
    std::string interfaceCode;
    std::shared_ptr<std::atomic<bool>> cancel;
};

// Returns false when the job is cancelled or the post fails, and the news is then freed here. On
// success the message owns the news until the window's handler takes it.
bool Post(const ReadJob& job, std::unique_ptr<SubtitleNews> news) {
    if (job.cancel->load())
        return false;
    news->generation = job.generation;
    if (!PostMessageW(job.window, WM_APP_SUBTITLES, 0, reinterpret_cast<LPARAM>(news.get())))
        return false; // the window is gone; the news goes with this thread's unique_ptr
    // Released only after PostMessageW succeeds.
    news.release();
    return true;
}

void PostKind(const ReadJob& job, SubtitleNews::Kind kind) {
    auto news = std::make_unique<SubtitleNews>();
    news->kind = kind;
    Post(job, std::move(news));
}

bool IsSubtitleFolderName(const std::u16string& name) {
    return AsciiEqualsNoCase(name, u"subs") || AsciiEqualsNoCase(name, u"subtitles");
}

// The subtitle files of a folder, each as prefix + name; and the subfolders that may hold more.
void ListFolder(const std::u16string& folder, const std::u16string& prefix, std::vector<std::u16string>& names,
                std::vector<std::u16string>* subtitleFolders) {
    // An empty folder means the current directory, giving the pattern ".\*".
    const std::u16string pattern = (folder.empty() ? u"." : folder) + u"\\*";
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileExW(Wide(pattern), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::u16string name = U16(found.cFileName);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (subtitleFolders != nullptr && IsSubtitleFolderName(name))
                subtitleFolders->push_back(name);
        } else if (FormatFromExtension(ExtensionPart(name)) && names.size() < kMaxListedNames) {
            names.push_back(prefix + name);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

std::vector<std::u16string> ListCandidateNames(const std::u16string& folder) {
    std::vector<std::u16string> names;
    std::vector<std::u16string> subtitleFolders;
    ListFolder(folder, u"", names, &subtitleFolders);
    // Sorting makes the subfolder order independent of the listing order. Passing nullptr stops
    // the search one level down.
    std::sort(subtitleFolders.begin(), subtitleFolders.end());
    for (const std::u16string& sub : subtitleFolders)
        ListFolder(folder + u"\\" + sub, sub + u"\\", names, nullptr);
    return names;
}

enum class FileOutcome { Read, Empty, TooLarge };

// A subtitle file as a track; Empty when it holds nothing the player can show.
FileOutcome ReadTrackFile(const std::u16string& path, const std::string& interfaceCode, SubtitleTrack& track) {
    const CappedFileBytes read = ReadCappedFile(path, kMaxTextFileBytes);
    if (read.tooLarge)
        return FileOutcome::TooLarge;
    // Without bytes and not over the cap, the file counts as Empty rather than as a separate
    // error.
    if (!read.bytes)
        return FileOutcome::Empty;
    const std::u16string extension = ExtensionPart(path);
    std::optional<CueList> cues = ReadSubtitleFile(*read.bytes, extension, PlatformLegacyDecoder(interfaceCode));
    if (!cues || cues->Empty())
        return FileOutcome::Empty;
    track.file = FileNamePart(path);
    // The label follows the extension, not the sniffed format. So a .srt file holding a WEBVTT
    // header parses as WebVTT but is still labelled SRT.
    track.codec = SubtitleFormatName(FormatFromExtension(extension).value_or(SubtitleFormat::Srt));
    track.cues = std::make_shared<const CueList>(std::move(*cues));
    return FileOutcome::Read;
}

std::vector<SubtitleTrack> ReadSidecars(const ReadJob& job) {
    const std::u16string folder = FolderPart(job.path);
    std::vector<SubtitleTrack> tracks;
    for (const Sidecar& sidecar : FindSidecars(FileNamePart(job.path), ListCandidateNames(folder))) {
        // Checked before each file, so a superseded reading stops between files; the tracks read
        // so far are still returned.
        if (job.cancel->load())
            break;
        SubtitleTrack track;
        track.origin = SubtitleOrigin::Sidecar;
        track.language = sidecar.language;
        track.isDefault = sidecar.isDefault;
        track.isForced = sidecar.forced;
        track.hearingImpaired = sidecar.hearingImpaired;
        const std::u16string path = folder.empty() ? sidecar.path : folder + u"\\" + sidecar.path;
        const FileOutcome outcome = ReadTrackFile(path, job.interfaceCode, track);
        // An oversized file is reported at once and left out, and the remaining sidecars are still
        // read.
        if (outcome == FileOutcome::TooLarge)
            PostKind(job, SubtitleNews::Kind::TooLarge);
        if (outcome == FileOutcome::Read)
            tracks.push_back(std::move(track));
    }
    return tracks;
}

void ReadVideoSubtitles(const ReadJob& job) {
    std::vector<SubtitleTrack> sidecars = ReadSidecars(job);
    EmbeddedTextHandlers handlers;
    bool posted = false;
    // The embedded tracks go before the sidecars in one Found message. posted records whether that
    // message went out.
    handlers.tracksFound = [&](std::vector<SubtitleTrack> embedded) {
        auto news = std::make_unique<SubtitleNews>();
        news->tracks = std::move(sidecars);
        news->tracks.insert(news->tracks.begin(), std::make_move_iterator(embedded.begin()),
                            std::make_move_iterator(embedded.end()));
        posted = Post(job, std::move(news));
    };
    // Each batch is posted as its own Cues message, tagged with the container's track number; the
    // UI replaces that track's whole list with it.
    handlers.cuesRead = [&](std::uint64_t number, std::shared_ptr<const CueList> cues) {
        auto news = std::make_unique<SubtitleNews>();
        news->kind = SubtitleNews::Kind::Cues;
        news->embeddedNumber = number;
        news->cues = std::move(cues);
        Post(job, std::move(news));
    };
    handlers.tooLarge = [&] { PostKind(job, SubtitleNews::Kind::TooLarge); };
    ReadEmbeddedTextTracks(job.path, handlers, job.cancel.get());
    // If tracksFound never ran, or its post failed, the sidecars still go out alone as Found,
    // unless the reading was cancelled.
    if (!posted && !job.cancel->load()) {
        auto news = std::make_unique<SubtitleNews>();
        news->tracks = std::move(sidecars);
        Post(job, std::move(news));
    }
}

void ReadUserFile(const ReadJob& job) {
    SubtitleTrack track;
    track.origin = SubtitleOrigin::UserFile;
    const FileOutcome outcome = ReadTrackFile(job.path, job.interfaceCode, track);
    if (outcome != FileOutcome::Read) {
        // For a user file, Empty becomes Unreadable so the user hears of it. Empty sidecars are
        // skipped silently instead.
        PostKind(job, outcome == FileOutcome::TooLarge ? SubtitleNews::Kind::TooLarge : SubtitleNews::Kind::Unreadable);
        return;
    }
    auto news = std::make_unique<SubtitleNews>();
    news->kind = SubtitleNews::Kind::UserFile;
    news->tracks.push_back(std::move(track));
    Post(job, std::move(news));
}

struct ThreadStart {
    ReadJob job;
    bool userFile = false;
};

DWORD WINAPI ReaderThread(void* parameter) {
    // Takes ownership of the ThreadStart that StartReader released, freeing it on every exit path.
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
    try {
        if (start->userFile)
            ReadUserFile(start->job);
        else
            ReadVideoSubtitles(start->job);
    } catch (const std::bad_alloc&) {
        PostKind(start->job, SubtitleNews::Kind::TooLarge);
    }
    --runningReaders;
    return 0;
}

void StartReader(ReadJob job, bool userFile) {
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(job), userFile});
    ++runningReaders;
    // The count is raised before CreateThread so that the thread's decrement can never run first.
    HANDLE thread = CreateThread(nullptr, 0, ReaderThread, start.get(), 0, nullptr);
    if (thread == nullptr) {
        --runningReaders;
        return;
    }
    // Released only once the thread exists; if creation fails, the unique_ptr frees the job and
    // nothing is posted.
    start.release();
    // The handle is closed at once: the thread runs detached and nothing waits for it.
    CloseHandle(thread);
}

// Every reading gets a fresh flag. With replaceCurrent, the previous video reading's flag is set
// and the new one becomes current, both under cancelLock.
std::shared_ptr<std::atomic<bool>> FreshCancel(bool replaceCurrent) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard hold(cancelLock);
    if (replaceCurrent) {
        if (currentCancel)
            currentCancel->store(true);
        currentCancel = cancel;
    }
    return cancel;
}

} // namespace

void StartSubtitleReading(HWND window, const std::u16string& videoPath, std::int64_t generation,
                          const std::string& interfaceCode) {
    StartReader({window, videoPath, generation, interfaceCode, FreshCancel(true)}, false);
}

void StartUserSubtitleFile(HWND window, const std::u16string& path, std::int64_t generation,
                           const std::string& interfaceCode) {
    // false keeps a picked file's reading out of currentCancel, so a later video reading does not
    // stop it.
    StartReader({window, path, generation, interfaceCode, FreshCancel(false)}, true);
}

void CancelSubtitleReading() {
    std::lock_guard hold(cancelLock);
    if (currentCancel)
        currentCancel->store(true);
    // Cleared so a later cancel finds nothing. The readings still hold their own copies of the
    // flag, which is now set.
    currentCancel.reset();
}

std::unique_ptr<SubtitleNews> TakeSubtitleNews(LPARAM lParam) {
    // The LPARAM must come from a WM_APP_SUBTITLES message and be taken only once; taking it twice
    // frees the news twice.
    return std::unique_ptr<SubtitleNews>(reinterpret_cast<SubtitleNews*>(lParam));
}

int RunningSubtitleReaders() { return runningReaders.load(); }
