#pragma once
// The user's choice of audio track: the B key cycles, the context menu's "Audio track" submenu
// picks one, and an OSD names the track that plays. User-interface thread only.
#include <windows.h>

#include <string>

// A language tag's language in its own words ("Deutsch", "français" as "Français"); the tag
// itself when the platform knows no such language, empty for an empty tag.
std::u16string LanguageDisplayName(const std::string& tag);

// The menu's and the OSD's name of the track at index in the engine's list.
std::u16string AudioTrackLabel(int index);

// The next track, wrapping; with one track or none, or an engine that cannot switch, the OSD
// says why.
void CycleAudioTrack();

// Switches to the track at index (a menu choice) and names it in the OSD.
void ChooseAudioTrack(int index);

// The "Audio track" submenu: one entry per track, the playing one checked; its entries are
// grayed when there is nothing to choose.
HMENU BuildAudioTrackMenu(int firstCommand);
