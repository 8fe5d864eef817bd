#pragma once
// Where a frame goes in a window: as large as fits, aspect ratio kept, centred with black bars.
#include <vector>

struct LetterboxRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const LetterboxRect&) const = default;
};

// Empty (all zero) when the window or the frame has no area.
LetterboxRect ComputeLetterbox(int windowWidth, int windowHeight, int frameWidth, int frameHeight);

// The parts of the window the frame leaves uncovered (the bars, at most four rectangles, none
// empty): painting only these around the picture keeps the picture from flashing black between
// frames. The whole window when the box is empty.
std::vector<LetterboxRect> BarsAround(int windowWidth, int windowHeight, const LetterboxRect& box);
