/*
 * Keeps the high-contrast flag and six system colours in one cached state, filled on first use and
 * refreshed by RefreshUiPalette, which the main window calls on colour and setting changes.
 * UiColour and UiHighContrast read only the cache, and UiColour maps a role through PaletteColour
 * to the product colour or the cached system colour. A query set with SetHighContrastQuery
 * replaces the SPI_GETHIGHCONTRAST read.
 */
#include "ui/palette_win.h"

namespace {

struct PaletteState {
    bool read = false;
    bool highContrast = false;
    SystemColours system;
};

PaletteState state;
HighContrastQuery highContrastQuery = nullptr;

SystemColours ReadSystemColours() {
    SystemColours s;
    s.window = GetSysColor(COLOR_WINDOW);
    s.windowText = GetSysColor(COLOR_WINDOWTEXT);
    s.highlight = GetSysColor(COLOR_HIGHLIGHT);
    s.highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    s.buttonFace = GetSysColor(COLOR_BTNFACE);
    s.grayText = GetSysColor(COLOR_GRAYTEXT);
    return s;
}

bool ReadHighContrast() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    // A failed call counts as high contrast off.
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

const PaletteState& Current() {
    // Lazy first read, so colours can be asked for before any setting-change message arrives.
    if (!state.read)
        RefreshUiPalette();
    return state;
}

bool SameColours(const SystemColours& a, const SystemColours& b) {
    return a.window == b.window && a.windowText == b.windowText && a.highlight == b.highlight &&
           a.highlightText == b.highlightText && a.buttonFace == b.buttonFace && a.grayText == b.grayText;
}

} // namespace

void SetHighContrastQuery(HighContrastQuery query) { highContrastQuery = query; }

bool RefreshUiPalette() {
    const bool highContrast = highContrastQuery ? highContrastQuery() : ReadHighContrast();
    const SystemColours system = ReadSystemColours();
    // The first refresh always reports a change, since nothing has been read before it.
    const bool changed = !state.read || highContrast != state.highContrast || !SameColours(system, state.system);
    state = {true, highContrast, system};
    return changed;
}

bool UiHighContrast() { return Current().highContrast; }

COLORREF UiColour(PaletteRole role) {
    const PaletteState& s = Current();
    return PaletteColour(role, s.highContrast, s.system);
}
