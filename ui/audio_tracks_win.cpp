/*
 * Turns the engine's audio track list into user actions. Cycling and menu choice both go through
 * SwitchTo, which selects the track, names it in the OSD and notifies state listeners. Labels
 * combine the track's language in its own words, its 1-based ordinal and its channel count.
 */
#include "ui/audio_tracks_win.h"

#include "base/wide_win.h"
#include "diag/state_notice.h"
#include "diag/ui_text_win.h"
#include "engine/audio_track_list.h"
#include "engine/engine_state.h"
#include "engine/engine_win.h"
#include "engine/tracks/track_label.h"
#include "engine/tracks/track_language.h"
#include "i18n/i18n_win.h"
#include "ui/osd_win.h"

namespace {

void ShowText(const std::wstring& text) { ShowOsd(U16(text.c_str(), text.size())); }

// Bounds check against the engine's current track list; both the label and the choice rely on it
// before indexing.
bool ValidIndex(int index) { return index >= 0 && index < static_cast<int>(engine.audioTracks.size()); }

void SwitchTo(int index) {
    // A refused selection shows nothing and notifies no one.
    if (!SelectAudioTrack(index))
        return;
    ShowText(I18nFormat(L"오디오 트랙: %ls", Wide(AudioTrackLabel(index))));
    NotifyStateChanged();
}

} // namespace

std::u16string LanguageDisplayName(const std::string& tag) {
    if (tag.empty())
        return {};
    const std::string primary = PrimaryLanguage(tag);
    // Looks up the primary subtag when PrimaryLanguage yields one, else the whole tag.
    const std::wstring locale = WideFromUtf8((primary.empty() ? tag : primary).c_str());
    wchar_t name[LOCALE_NAME_MAX_LENGTH * 2] = L"";
    // An unknown locale or an empty result falls back to the raw tag, converted from UTF-8.
    if (GetLocaleInfoEx(locale.c_str(), LOCALE_SNATIVELANGUAGENAME, name, ARRAYSIZE(name)) <= 0 || name[0] == 0)
        return U16(WideFromUtf8(tag.c_str()).c_str());
    // Only the first character is upper-cased, so native names written in lower case start with a
    // capital.
    CharUpperBuffW(name, 1);
    return U16(name);
}

std::u16string AudioTrackLabel(int index) {
    if (!ValidIndex(index))
        return {};
    const TrackInfo& info = engine.audioTracks[index].info;
    TrackLabelTexts texts;
    texts.languageName = LanguageDisplayName(info.language);
    texts.ordinal = U16(I18nFormat(L"트랙 %d", index + 1).c_str());
    // A channel count of zero or less leaves the channel text unset.
    if (info.channels > 0)
        texts.channels = U16(I18nFormat(L"%d채널", static_cast<int>(info.channels)).c_str());
    return ComposeTrackLabel(info, texts);
}

void CycleAudioTrack() {
    const int count = static_cast<int>(engine.audioTracks.size());
    if (count == 0) {
        ShowText(I18nText(L"오디오 트랙이 없습니다"));
        return;
    }
    if (count == 1) {
        ShowText(I18nText(L"오디오 트랙이 하나뿐입니다"));
        return;
    }
    if (!CanSwitchAudioTrack()) {
        ShowText(I18nText(L"이 재생 엔진에서는 오디오 트랙을 바꿀 수 없습니다"));
        return;
    }
    SwitchTo(NextTrack(engine.audioTrackIndex, count));
}

void ChooseAudioTrack(int index) {
    if (ValidIndex(index) && index != engine.audioTrackIndex)
        SwitchTo(index);
}

HMENU BuildAudioTrackMenu(int firstCommand) {
    HMENU menu = CreatePopupMenu();
    const int count = static_cast<int>(engine.audioTracks.size());
    // With two or more tracks and an engine that can switch, the entries are enabled; otherwise
    // they are still listed and the playing one checked, but all are grayed.
    const bool choosable = count > 1 && CanSwitchAudioTrack();
    if (count == 0) {
        const wchar_t* none = I18nText(L"오디오 트랙이 없습니다");
        NoteUiWindowText(u"#32768", U16(none));
        AppendMenuW(menu, MF_STRING | MF_GRAYED, static_cast<UINT_PTR>(firstCommand), none);
        return menu;
    }
    for (int i = 0; i < count; ++i) {
        const std::wstring label = Wide(AudioTrackLabel(i));
        NoteUiWindowText(u"#32768", U16(label.c_str(), label.size()));
        UINT flags = MF_STRING | (i == engine.audioTrackIndex ? MF_CHECKED : MF_UNCHECKED);
        if (!choosable)
            flags |= MF_GRAYED;
        AppendMenuW(menu, flags, static_cast<UINT_PTR>(firstCommand + i), label.c_str());
    }
    return menu;
}
