#pragma once
// The palette as the painted windows use it: the high-contrast setting is read at start and again
// when the system says its colours or settings changed.
#include <windows.h>

#include "ui/palette.h"

COLORREF UiColour(PaletteRole role);
bool UiHighContrast();

// Reads SPI_GETHIGHCONTRAST and the system colours again; true when anything changed (the windows
// are then repainted by the caller).
bool RefreshUiPalette();

// Where the setting comes from: SPI_GETHIGHCONTRAST. Tests put their own in its place, as Wine can
// read the setting but not switch it (SPI_SETHIGHCONTRAST is refused there).
using HighContrastQuery = bool (*)();
void SetHighContrastQuery(HighContrastQuery query);
