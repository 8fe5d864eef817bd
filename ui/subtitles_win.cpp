/*
 * Keeps the subtitle tracks of the current media and draws their cues over the video picture. Each
 * new media cancels reading, clears the tracks and raises generation. SubtitlesMediaReady then
 * starts one background read tagged with that generation, and TakeSubtitleNewsMessage drops any
 * news whose generation no longer matches, so results for an earlier media never reach the new
 * one. Track choice, delay and user files change the tracks and then repaint the picture and
 * notify. PaintSubtitles takes the cues at the playback position and draws them bottom-up with
 * cached fonts and an outline.
 */
#include "ui/subtitles_win.h"

#include <commdlg.h>
#include <shellapi.h>

#include <array>
#include <cmath>

#include "base/ascii.h"
#include "base/path_text.h"
#include "base/utf.h"
#include "base/wide_win.h"
#include "diag/json_writer.h"
#include "diag/state_notice.h"
#include "diag/ui_text_win.h"
#include "engine/engine_state.h"
#include "engine/playback_controls_win.h"
#include "engine/tracks/track_label.h"
#include "i18n/i18n_win.h"
#include "playlist/playlist_state.h"
#include "playlist/playlist_win.h"
#include "subtitles/subtitle_file.h"
#include "subtitles/subtitle_reader_win.h"
#include "ui/audio_tracks_win.h"
#include "ui/gdi_win.h"
#include "ui/main_window_win.h"
#include "ui/osd_win.h"
#include "ui/subtitle_layout.h"

namespace {

constexpr COLORREF kTextColour = RGB(255, 255, 255);
constexpr COLORREF kOutlineColour = RGB(16, 16, 16);
constexpr wchar_t kSubtitleClass[] = L"JaskelSubtitle";
constexpr std::size_t kDialogUnits = 32768;

SubtitleTracks tracks;
// Raised for each new media and passed to every reader started for it; news that carries an older
// value is ignored.
std::int64_t generation = 0;
// Set once the read for the current media has started, so a repeated ready signal does not start a
// second read.
bool readingStarted = false;
std::u16string shownText;  // the text drawn at the last paint
// Each new text is compared with this one, so the log gets a line only when the shown text
// changes.
std::u16string loggedText; // the last text written to texts.log
// Filled by ActiveCuesAt at each paint and kept between paints, so its storage is reused.
std::vector<const Cue*> activeScratch;

void ShowText(const std::wstring& text) { ShowOsd(U16(text.c_str(), text.size())); }

bool CurrentItemIsVideo() {
    // The index check lets callers use playlist[currentIndex] without testing it again.
    return engine.hasVideo && currentIndex >= 0 && currentIndex < static_cast<int>(playlist.size());
}

void RepaintPicture() {
    if (ui.video)
        InvalidateRect(ui.video, nullptr, FALSE);
}

void NameShownTrack() {
    const int active = tracks.Active();
    // A negative active index means no track is shown, and it is named with the catalogue's off
    // text.
    const std::u16string name = active < 0 ? U16(I18nText(L"끔")) : SubtitleTrackLabel(active);
    ShowText(I18nFormat(L"자막: %ls", Wide(name)));
}

void TakeFound(SubtitleNews& news) {
    tracks.AddFound(std::move(news.tracks), I18nLangCode());
}

void TakeUserFile(SubtitleNews& news) {
    if (news.tracks.empty())
        return;
    // Only the first track of a user file is added, and it is announced at once.
    tracks.AddUserFile(std::move(news.tracks.front()));
    NameShownTrack();
}

// The fonts of the current subtitle height, one per style, kept from paint to paint: the cues
// are drawn with every video frame, and making a font each time cost more than drawing it.
class SubtitleFonts {
  public:
    HFONT For(int height, const Cue& cue) {
        // A change of height drops all eight fonts, because each was made for the old height.
        if (height != height_)
            Release(height);
        // Three style bits pick one of eight slots; for example, bold and underlined gives 1 | 4 =
        // 5.
        const std::size_t style = (cue.bold ? 1 : 0) | (cue.italic ? 2 : 0) | (cue.underline ? 4 : 0);
        if (fonts_[style] == nullptr)
            fonts_[style] = CreateFontW(-height, 0, 0, 0, cue.bold ? FW_BOLD : FW_SEMIBOLD, cue.italic, cue.underline,
                                        FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                        ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, I18nFontFace());
        return fonts_[style];
    }

  private:
    void Release(int newHeight) {
        for (HFONT& font : fonts_) {
            if (font)
                DeleteObject(font);
            font = nullptr;
        }
        height_ = newHeight;
    }

    std::array<HFONT, 8> fonts_{};
    int height_ = 0;
};

SubtitleFonts subtitleFonts;

// Draws one cue's wrapped lines with their bottom at bottom; the top of what it drew.
int DrawCue(HDC dc, const Cue& cue, const SubtitlePlacement& place, int bottom) {
    // The font belongs to subtitleFonts and stays alive after this selection ends.
    Selection selected(dc, subtitleFonts.For(place.fontHeight, cue));
    UINT format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP;
    if (ReadsRightToLeft(cue.text))
        format |= DT_RTLREADING;
    const auto* text = reinterpret_cast<const wchar_t*>(cue.text.data());
    const int length = static_cast<int>(cue.text.size());
    RECT box{place.area.x, 0, place.area.x + place.area.width, 0};
    // Measuring with only the width set gives the wrapped text's height; the box is then placed so
    // that its bottom sits at bottom.
    DrawTextW(dc, text, length, &box, format | DT_CALCRECT);
    const int height = box.bottom - box.top;
    box.left = place.area.x;
    box.right = place.area.x + place.area.width;
    box.bottom = bottom;
    box.top = bottom - height;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kOutlineColour);
    const int r = place.outline;
    // Eight copies, offset by r in each direction including the diagonals, form the dark edge. The
    // loops step by r, and PlaceSubtitles keeps r at 1 or more whenever fontHeight is non-zero.
    // Example: r of 2 gives offsets -2, 0 and 2 on each axis.
    for (int dy = -r; dy <= r; dy += r) {
        for (int dx = -r; dx <= r; dx += r) {
            if (dx == 0 && dy == 0)
                continue;
            RECT shifted{box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
            DrawTextW(dc, text, length, &shifted, format);
        }
    }
    SetTextColor(dc, kTextColour);
    DrawTextW(dc, text, length, &box, format);
    return box.top;
}

void NoteShownText(const std::u16string& text) {
    shownText = text;
    // An empty text still updates loggedText, so a line shown again after a gap is logged again:
    // "A", then nothing, then "A" writes two lines.
    if (text == loggedText)
        return;
    loggedText = text;
    if (!text.empty())
        NoteUiWindowText(U16(kSubtitleClass), text);
}

std::int64_t PositionMs() {
    double pos = -1, dur = -1;
    GetTimes(pos, dur);
    // Seconds become rounded milliseconds, so 12.3456 gives 12346; a negative or non-finite
    // position gives -1.
    return pos < 0 || !std::isfinite(pos) ? -1 : static_cast<std::int64_t>(std::llround(pos * 1000.0));
}

std::u16string LanguagePart(const SubtitleTrack& track, int index) {
    std::u16string language = LanguageDisplayName(track.language);
    if (language.empty())
        language = U16(I18nFormat(L"트랙 %d", index + 1).c_str());
    return language;
}

std::u16string SubtitleFileFilter() {
    std::u16string filter = U16(I18nText(L"자막 파일"));
    filter += u" (*.srt;*.vtt;*.ass;*.ssa)";
    filter += u'\0';
    filter += u"*.srt;*.vtt;*.ass;*.ssa";
    filter += u'\0';
    filter += U16(I18nText(L"모든 파일"));
    filter += u'\0';
    filter += u"*.*";
    // Each description and pattern ends in a NUL. The string's own terminator adds the second NUL
    // that closes the list for the file dialog.
    filter += u'\0';
    return filter;
}

void AppendTrackEntries(HMENU menu, int firstTrackCommand, int maxTracks) {
    // At most maxTracks entries are added, so their commands stay between firstTrackCommand and
    // firstTrackCommand + maxTracks - 1.
    const int count = std::min(static_cast<int>(tracks.Tracks().size()), maxTracks);
    for (int i = 0; i < count; ++i) {
        const std::wstring label = Wide(SubtitleTrackLabel(i));
        NoteUiWindowText(u"#32768", U16(label.c_str(), label.size()));
        AppendMenuW(menu, MF_STRING | (i == tracks.Active() ? MF_CHECKED : MF_UNCHECKED),
                    static_cast<UINT_PTR>(firstTrackCommand + i), label.c_str());
    }
}

void AppendCatalogEntry(HMENU menu, int command, const wchar_t* source, UINT flags) {
    const wchar_t* text = I18nText(source);
    NoteUiWindowText(u"#32768", U16(text));
    AppendMenuW(menu, MF_STRING | flags, static_cast<UINT_PTR>(command), text);
}

} // namespace

void SubtitlesForNewMedia() {
    // Reading is cancelled before the tracks are reset and the generation is raised.
    CancelSubtitleReading();
    tracks.Reset();
    ++generation;
    readingStarted = false;
    shownText.clear();
}

void SubtitlesMediaReady() {
    if (readingStarted || !CurrentItemIsVideo() || !ui.main)
        return;
    readingStarted = true;
    StartSubtitleReading(ui.main, playlist[static_cast<std::size_t>(currentIndex)], generation, I18nLangCode());
}

void TakeSubtitleNewsMessage(LPARAM lParam) {
    std::unique_ptr<SubtitleNews> news = TakeSubtitleNews(lParam);
    // A missing or stale message is dropped here, and the unique_ptr frees it.
    if (!news || news->generation != generation)
        return;
    switch (news->kind) {
    case SubtitleNews::Kind::Found: TakeFound(*news); break;
    case SubtitleNews::Kind::Cues: tracks.UpdateCues(news->embeddedNumber, std::move(news->cues)); break;
    case SubtitleNews::Kind::UserFile: TakeUserFile(*news); break;
    case SubtitleNews::Kind::TooLarge: ShowText(I18nText(L"64MiB를 넘는 자막은 불러오지 않습니다")); break;
    case SubtitleNews::Kind::Unreadable: ShowText(I18nText(L"이 자막 파일을 읽을 수 없습니다")); break;
    }
    // Every accepted news repaints the picture and notifies, even news that only showed a message.
    RepaintPicture();
    NotifyStateChanged();
}

void CycleSubtitleTrack() {
    if (tracks.Tracks().empty()) {
        ShowText(I18nText(L"자막이 없습니다"));
        return;
    }
    tracks.Cycle();
    NameShownTrack();
    RepaintPicture();
    NotifyStateChanged();
}

void ShiftSubtitleDelay(int steps) {
    const std::int64_t delay = tracks.ShiftDelay(steps * kSubtitleDelayStepMs);
    ShowText(I18nFormat(L"자막 지연: %d ms", static_cast<int>(delay)));
    RepaintPicture();
    NotifyStateChanged();
}

void ChooseSubtitleTrackFromMenu(int index) {
    // Indexes past the last track are ignored; negative ones go on to Choose, which the header
    // gives as the off choice.
    if (index >= static_cast<int>(tracks.Tracks().size()))
        return;
    tracks.Choose(index);
    NameShownTrack();
    RepaintPicture();
    NotifyStateChanged();
}

void ShowLoadSubtitleDialog() {
    if (!CurrentItemIsVideo())
        return;
    std::wstring buffer(kDialogUnits, L'\0');
    const std::u16string filter = SubtitleFileFilter();
    // The dialog opens in the current item's folder when that item has one; otherwise no starting
    // folder is given.
    const std::u16string folder = FolderPart(playlist[static_cast<std::size_t>(currentIndex)]);
    OPENFILENAMEW dialog{sizeof dialog};
    dialog.hwndOwner = ui.main;
    dialog.lpstrFilter = reinterpret_cast<const wchar_t*>(filter.c_str());
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : Wide(folder);
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (GetOpenFileNameW(&dialog))
        TakeSubtitleFiles({U16(buffer.c_str())});
}

bool TakeSubtitleFiles(const std::vector<std::u16string>& paths) {
    // The call needs exactly one path with a recognised subtitle extension, a playing video and a
    // main window; otherwise it returns false so the caller opens the paths as media.
    if (paths.size() != 1 || !FormatFromExtension(ExtensionPart(paths.front())) || !CurrentItemIsVideo() || !ui.main)
        return false;
    StartUserSubtitleFile(ui.main, paths.front(), generation, I18nLangCode());
    return true;
}

bool TakeDroppedSubtitleFile(HDROP drop) {
    // Passing 0xFFFFFFFF asks for the number of dropped files.
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1)
        return false;
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    if (length == 0)
        return false;
    // The length excludes the terminating NUL, so the buffer gets one more character.
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, 0, path.data(), length + 1);
    if (!TakeSubtitleFiles({U16(path.c_str(), length)}))
        return false;
    // DragFinish is called only once the file is taken; a false return leaves the handle open for
    // the playlist's DropFiles.
    DragFinish(drop);
    if (ui.main)
        SetForegroundWindow(ui.main);
    return true;
}

HMENU BuildSubtitleMenu(int offCommand, int firstTrackCommand, int maxTracks, int loadCommand, int delayLessCommand,
                        int delayMoreCommand) {
    HMENU menu = CreatePopupMenu();
    const bool video = CurrentItemIsVideo();
    AppendCatalogEntry(menu, offCommand, L"끔", tracks.Active() < 0 ? MF_CHECKED : MF_UNCHECKED);
    AppendTrackEntries(menu, firstTrackCommand, maxTracks);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // The delay steps are greyed while no track is shown.
    const UINT timing = tracks.Active() >= 0 ? 0 : MF_GRAYED;
    AppendCatalogEntry(menu, delayLessCommand, L"자막 지연 −50 ms\tG", timing);
    AppendCatalogEntry(menu, delayMoreCommand, L"자막 지연 +50 ms\tH", timing);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendCatalogEntry(menu, loadCommand, L"자막 파일 불러오기…", video ? 0 : MF_GRAYED);
    return menu;
}

bool SubtitlesShown() { return tracks.Active() >= 0; }

void PaintSubtitles(HDC dc, const RECT& picture) {
    if (tracks.Active() < 0) {
        NoteShownText({});
        return;
    }
    tracks.ActiveCuesAt(PositionMs(), activeScratch);
    // The shown text is noted before the size check, so the state reports the active cues even
    // when the picture is too small for text.
    NoteShownText(ShownSubtitleText(activeScratch));
    const SubtitlePlacement place =
        PlaceSubtitles({picture.left, picture.top, picture.right - picture.left, picture.bottom - picture.top});
    if (activeScratch.empty() || place.fontHeight == 0)
        return;
    int bottom = place.area.y + place.area.height;
    // The active cues are walked from last to first, so the last cue is drawn lowest and each
    // earlier cue sits on top of the one drawn before it. Empty cues take no space.
    for (auto cue = activeScratch.rbegin(); cue != activeScratch.rend(); ++cue) {
        if (!(*cue)->text.empty())
            bottom = DrawCue(dc, **cue, place, bottom);
    }
}

std::u16string SubtitleTrackLabel(int index) {
    if (index < 0 || index >= static_cast<int>(tracks.Tracks().size()))
        return {};
    const SubtitleTrack& track = tracks.Tracks()[static_cast<std::size_t>(index)];
    std::u16string label = LanguagePart(track, index);
    AppendLabelPart(label, Utf8ToUtf16(track.codec));
    if (track.isForced)
        AppendLabelPart(label, U16(I18nText(L"강제")));
    AppendLabelPart(label, track.name);
    AppendLabelPart(label, track.origin == SubtitleOrigin::Embedded ? U16(I18nText(L"내장")) : track.file);
    return label;
}

const SubtitleTracks& CurrentSubtitles() { return tracks; }

void WriteSubtitleState(JsonWriter& json) {
    json.Key("subtitleTracks").BeginArray();
    for (int i = 0; i < static_cast<int>(tracks.Tracks().size()); ++i) {
        const SubtitleTrack& track = tracks.Tracks()[static_cast<std::size_t>(i)];
        json.BeginObject();
        json.Key("label").String(SubtitleTrackLabel(i));
        json.Key("origin").Utf8String(track.origin == SubtitleOrigin::Embedded ? "embedded"
                                      : track.origin == SubtitleOrigin::Sidecar ? "sidecar"
                                                                                : "user");
        json.Key("language").Utf8String(track.language);
        json.Key("file").String(track.file);
        json.Key("codec").Utf8String(track.codec);
        json.Key("isDefault").Bool(track.isDefault);
        json.Key("isForced").Bool(track.isForced);
        json.Key("cues").Int(static_cast<std::int64_t>(track.cues->Size()));
        json.EndObject();
    }
    json.EndArray();
    json.Key("subtitleTrackIndex").Int(tracks.Active());
    json.Key("subtitleDelayMs").Int(tracks.DelayMs());
    json.Key("subtitleText").String(shownText);
    json.Key("subtitleReaders").Int(RunningSubtitleReaders());
}
