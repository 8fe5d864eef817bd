/*
 * Builds one JSON snapshot of the player's state and hands it to the diagnostics output.
 * WriteDiagState opens a single object, and each helper adds its own group of keys to it in a
 * fixed order: engine and playlist, transport and on-screen controls, subtitles, shell and
 * windows, then hand-offs. The helpers write keys directly, so each must run inside an open
 * object. They read the shared globals (engine, transport, shell, ui, osd, the playlist,
 * diagRecord). A missing window, session or frame sink is written as false or zero rather than
 * left out, so the keys written here appear in every snapshot.
 */
#include "app/diag_state_win.h"

#include <windows.h>

#include "app/app_options.h"
#include "base/wide_win.h"
#include "diag/diag_win.h"
#include "diag/json_writer.h"
#include "engine/engine_state.h"
#include "engine/engine_win.h"
#include "engine/session/session_engine_win.h"
#include "i18n/i18n_win.h"
#include "playlist/playlist_state.h"
#include "engine/playback_controls_win.h"
#include "ui/main_window_win.h"
#include "ui/osd_win.h"
#include "ui/panel_rows.h"
#include "ui/tooltip_win.h"
#include "ui/playback_info_win.h"
#include "ui/shell_state.h"
#include "ui/subtitles_win.h"
#include "ui/transport_state.h"

// The single record of received hand-offs. ReceiveHandoff fills it and WriteHandoffFields reports
// it.
DiagRecord diagRecord;

namespace {

// A window's client rectangle: in screen coordinates for the main window, relative to the main
// window's client area for its children.
void WriteWindow(JsonWriter& json, const char* name, HWND window) {
    json.Key(name).BeginObject();
    json.Key("exists").Bool(window != nullptr);
    // The buffer starts empty, so a missing window reports an empty class name.
    wchar_t className[64] = L"";
    if (window)
        GetClassNameW(window, className, ARRAYSIZE(className));
    json.Key("class").String(U16(className));
    // A missing window counts as having no extended style, so toolWindow is false.
    const LONG_PTR exStyle = window ? GetWindowLongPtrW(window, GWL_EXSTYLE) : 0;
    json.Key("toolWindow").Bool((exStyle & WS_EX_TOOLWINDOW) != 0);
    RECT rc{};
    if (window) {
        GetClientRect(window, &rc);
        // A RECT is two POINTs in a row, so one call maps both corners. HWND_DESKTOP is null, so a
        // child is mapped to the screen when ui.main is null.
        MapWindowPoints(window, window == ui.main ? HWND_DESKTOP : ui.main, reinterpret_cast<POINT*>(&rc), 2);
    }
    json.Key("visible").Bool(window && IsWindowVisible(window));
    // A missing window keeps the zeroed rectangle, so its position and size are all 0.
    json.Key("x").Int(rc.left).Key("y").Int(rc.top);
    json.Key("width").Int(rc.right - rc.left).Key("height").Int(rc.bottom - rc.top);
    json.EndObject();
}

void WriteShellFields(JsonWriter& json) {
    json.Key("paintCount").Int(shell.paintCount);
    json.Key("isFullscreen").Bool(shell.isFullscreen);
    json.Key("controlsShown").Bool(shell.controlsShown);
    json.Key("playlistVisible").Bool(shell.playlistVisible);
    json.Key("compactMusicMode").Bool(shell.compactMusicMode);
    json.Key("titleText").String(CurrentTitleText());
    json.Key("windowClosing").Bool(shell.windowClosing.load());
    json.Key("videoDragState").Int(shell.videoDragState);
    json.Key("windows").BeginObject();
    WriteWindow(json, "main", ui.main);
    WriteWindow(json, "video", ui.video);
    WriteWindow(json, "music", ui.music);
    WriteWindow(json, "panel", ui.panel);
    WriteWindow(json, "osd", ui.osd);
    WriteWindow(json, "tooltip", ui.tip);
    json.EndObject();
}

void WriteAudioTracks(JsonWriter& json) {
    json.Key("audioTracks").BeginArray();
    for (const AudioTrack& track : engine.audioTracks) {
        json.BeginObject();
        json.Key("stream").Int(track.streamIndex);
        json.Key("id").Int(static_cast<std::int64_t>(track.info.number));
        json.Key("language").Utf8String(track.info.language);
        json.Key("name").String(track.info.name);
        json.Key("codec").Utf8String(track.info.codec);
        json.Key("channels").Int(track.info.channels);
        json.Key("sampleRate").Int(track.info.sampleRate);
        json.Key("isDefault").Bool(track.info.isDefault);
        json.EndObject();
    }
    json.EndArray();
    json.Key("audioTrackIndex").Int(engine.audioTrackIndex);
}

void WriteEngineFields(JsonWriter& json) {
    json.Key("engineKind").Utf8String(EngineKindName(engine.engineKind));
    json.Key("dragOld").Bool(engine.dragOld);
    json.Key("noEndDefer").Bool(engine.noEndDefer);
    json.Key("statusText").String(engine.statusText);
    json.Key("durationSec").Double(engine.durationSec);
    json.Key("paused").Bool(engine.paused);
    json.Key("hasVideo").Bool(engine.hasVideo);
    json.Key("examining").Bool(engine.examining);
    json.Key("openGeneration").Int(engine.openGeneration);
    json.Key("currentIndex").Int(currentIndex);
    json.Key("repeatMode").Int(transport.repeatMode);
    json.Key("playlist").BeginArray();
    for (const auto& item : playlist)
        json.String(item);
    json.EndArray();
    // The index is checked first so that an index outside the playlist is never used to read it.
    // In that case the path is empty.
    json.Key("path").String(CurrentIndexValid() ? playlist[static_cast<size_t>(currentIndex)] : std::u16string());
    json.Key("sessionReady").Bool(sessionEngine && sessionEngine->ready);
    json.Key("sessionClockSec").Double(SessionClockSeconds());
    // Without a session engine there is no sink, and every frame counter below is written as 0.
    const SEGrab* sink = sessionEngine ? sessionEngine->frameSink.Get() : nullptr;
    json.Key("framesDelivered").Int(sink ? sink->DeliveredFrames() : 0);
    json.Key("framesConverted").Int(sink ? sink->ConvertedFrames() : 0);
    json.Key("framesDropped").Int(sink ? sink->DroppedFrames() : 0);
    const std::uint64_t converted = sink ? sink->ConvertedSize() : 0;
    // The size is packed with the width in the high 32 bits and the height in the low 32. For
    // example, 0x0000078000000438 gives 1920 and 1080.
    json.Key("frameWidth").Int(static_cast<std::int64_t>(converted >> 32)); // as last converted
    json.Key("frameHeight").Int(static_cast<std::int64_t>(converted & 0xFFFFFFFFu));
    json.Key("displayChangedAtFrame").Int(sink ? sink->DisplayChangedAtFrame() : 0);
    json.Key("displayUsedFromFrame").Int(sink ? sink->DisplayUsedFromFrame() : 0);
    json.Key("framesPainted").Int(PaintedVideoFrames());
    json.Key("webm").BeginObject();
    json.Key("scanned").Bool(engine.webm.scanned);
    json.Key("needsRepair").Bool(engine.webm.needsRepair);
    json.Key("repaired").Bool(engine.webm.openedRepaired);
    json.Key("scanDuration").Double(engine.webm.scanDuration);
    json.EndObject();
    // A zero tick means no open has started, so any nonzero value counts as an open still pending.
    json.Key("openPending").Bool(engine.openStartedTick != 0);
    json.Key("audioResampled").Bool(sessionEngine && sessionEngine->resampled);
    WriteAudioTracks(json);
}

// What the user has set and what the controls are doing.
void WriteTransportFields(JsonWriter& json) {
    // Both start at -1, so a position GetTimes leaves unset shows as -1. The duration read here is
    // not written.
    double pos = -1, dur = -1;
    GetTimes(pos, dur);
    json.Key("positionSec").Double(pos);
    json.Key("speed").Double(engine.speed);
    json.Key("previousSpeed").Double(transport.previousSpeed);
    json.Key("volume").Double(engine.volume);
    json.Key("muted").Bool(engine.muted);
    json.Key("loopStart").Double(transport.loopStart);
    json.Key("loopEnd").Double(transport.loopEnd);
    json.Key("loopActive").Bool(transport.loopActive);
    json.Key("osdText").String(osd.text);
    json.Key("osdCount").Int(osd.count);
    json.Key("osdVisible").Bool(ui.osd && IsWindowVisible(ui.osd));
    json.Key("menuOpen").Bool(shell.menuOpen);
    json.Key("mouseMode").Int(shell.mouseMode);
    json.Key("dragTarget").Double(shell.dragTarget);
    json.Key("hoverControl").Int(shell.hoverControl);
    json.Key("tooltipText").String(tooltipText);
    json.Key("panelScroll").Int(panelScroll);
    json.Key("sessionVolume").Double(LastSessionVolume());
    json.Key("targetGain").Int(LiveTargetGain());
}

void WriteHandoffFields(JsonWriter& json) {
    json.Key("handoffCount").Int(diagRecord.handoffCount);
    json.Key("lastHandoff").BeginArray();
    for (const auto& path : diagRecord.lastHandoff)
        json.String(path);
    json.EndArray();
}

} // namespace

// The check comes first, so nothing is gathered or formatted while diagnostics are off.
void WriteDiagState() {
    if (!DiagEnabled())
        return;
    JsonWriter json;
    json.BeginObject();
    json.Key("processId").Int(GetCurrentProcessId());
    json.Key("probeMode").Bool(appOptions.probeMode);
    json.Key("lang").Utf8String(I18nLangCode());
    json.Key("i18nMissCount").Int(I18nMissCount());
    // The call order fixes the order of the keys in the output.
    WriteEngineFields(json);
    WriteTransportFields(json);
    WriteSubtitleState(json);
    WriteShellFields(json);
    WriteHandoffFields(json);
    json.EndObject();
    // The whole snapshot goes out as one line of JSON ended by a newline.
    DiagWriteStateText(json.Text() + "\n");
}
