#pragma once
// Subtitles in the player: read when a video opens, drawn over its picture, chosen with V or the
// "Subtitles" submenu, timed with G and H, and added from a picked or dropped file.
// User-interface thread only.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "subtitles/subtitle_tracks.h"

class JsonWriter;

// The media is changing: the previous video's subtitles, choice and delay are dropped.
void SubtitlesForNewMedia();
// The open completed: a video's subtitles start being read (once per media).
void SubtitlesMediaReady();
// WM_APP_SUBTITLES.
void TakeSubtitleNewsMessage(LPARAM lParam);

void CycleSubtitleTrack();          // V
void ShiftSubtitleDelay(int steps); // G (-1) and H (+1)
void ChooseSubtitleTrackFromMenu(int index); // -1: Off
void ShowLoadSubtitleDialog();
// A subtitle file given for the current video (dropped or picked); false when the paths are not
// one subtitle file or no video plays, so that they are opened as media instead.
bool TakeSubtitleFiles(const std::vector<std::u16string>& paths);
// A drop on the picture or the window: one subtitle file while a video plays is used for it (the
// drop is then finished); anything else is left to the playlist.
bool TakeDroppedSubtitleFile(HDROP drop);

// The "Subtitles" submenu: Off, each track (the shown one checked), the delay steps and "Load
// subtitle file…".
HMENU BuildSubtitleMenu(int offCommand, int firstTrackCommand, int maxTracks, int loadCommand, int delayLessCommand,
                        int delayMoreCommand);

// Draws the cues at the current position over the picture (its rectangle in the video window).
void PaintSubtitles(HDC dc, const RECT& picture);
// Whether a subtitle track is chosen, so that PaintSubtitles may draw.
bool SubtitlesShown();

std::u16string SubtitleTrackLabel(int index);
const SubtitleTracks& CurrentSubtitles();
void WriteSubtitleState(JsonWriter& json);
