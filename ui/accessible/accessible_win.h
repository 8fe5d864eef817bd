#pragma once
// The player's answer to screen readers through Microsoft Active Accessibility: the main window,
// the picture and the playlist panel paint their controls themselves, so each hands out its own
// accessible object whose children are those controls (ui/accessible/access_model.h).
#include <windows.h>
#include <oleacc.h>

#include <string>

// WM_GETOBJECT: the window's own object for OBJID_CLIENT, the system's answer for anything else.
LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam);

// The interface tick's step: value, name and state changes of the main window's controls and the
// picture's name since the last tick, raised as WinEvents at most four times a second each.
void NoteAccessibleChanges();

// A new OSD message: it becomes the OSD window's text, and a name change tells the reader.
void AnnounceOsdText(HWND osdWindow, const std::u16string& text);

// The accessible object of the main window, the picture or the panel, made directly (the path
// WM_GETOBJECT takes, without the platform's marshalling); null for any other window.
IAccessible* CreateWindowAccessible(HWND window);
