#pragma once
// Where subtitles go on the picture and how large: near the bottom of the picture itself (not of
// the window, whose bars may be wide), wrapped to its width, their size following its height as
// a film's burnt-in subtitles do.
#include <string_view>

#include "ui/layout.h"

struct SubtitlePlacement {
    int fontHeight = 0;   // pixels; 0 when the picture is too small to carry text
    int outline = 0;      // the dark edge's width around each glyph
    LayoutRect area;      // the text is wrapped to this width and sits on its bottom edge
};

// The picture's rectangle in the video window's client area, as painted.
SubtitlePlacement PlaceSubtitles(const LayoutRect& picture);

// Whether a cue reads right to left: its first letter with a strong direction is Hebrew,
// Arabic, Syriac, Thaana or N'Ko.
bool ReadsRightToLeft(std::u16string_view text);
