/*
 * Fits a frame into a window at the largest size that keeps its proportions, centred, and lists
 * the strips left around it so the painter blackens only those.
 */
#include "engine/video/letterbox.h"

#include <algorithm>
#include <cmath>

LetterboxRect ComputeLetterbox(int windowWidth, int windowHeight, int frameWidth, int frameHeight) {
    if (windowWidth <= 0 || windowHeight <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return {};
    const double aspect = static_cast<double>(frameWidth) / frameHeight;
    int width = windowWidth;
    int height = windowHeight;
    // A window wider than the frame keeps its full height and the width follows, rounded to
    // nearest. A 1000 x 500 window with a 1920 x 1080 frame gives 889 x 500 at x = 55, leaving
    // bars of 55 and 56 columns.
    if (static_cast<double>(windowWidth) / windowHeight > aspect)
        width = static_cast<int>(std::floor(windowHeight * aspect + 0.5));
    else
        height = static_cast<int>(std::floor(windowWidth / aspect + 0.5));
    return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

std::vector<LetterboxRect> BarsAround(int windowWidth, int windowHeight, const LetterboxRect& box) {
    std::vector<LetterboxRect> bars;
    if (windowWidth <= 0 || windowHeight <= 0)
        return bars;
    const auto add = [&bars](int x, int y, int width, int height) {
        if (width > 0 && height > 0)
            bars.push_back({x, y, width, height});
    };
    if (box.width <= 0 || box.height <= 0) {
        add(0, 0, windowWidth, windowHeight);
        return bars;
    }
    // Clamping keeps a box that reaches outside the window from giving negative sizes. The side
    // bars span only from top to bottom, so no bars overlap.
    const int left = std::clamp(box.x, 0, windowWidth), right = std::clamp(box.x + box.width, left, windowWidth);
    const int top = std::clamp(box.y, 0, windowHeight), bottom = std::clamp(box.y + box.height, top, windowHeight);
    add(0, 0, windowWidth, top);
    add(0, bottom, windowWidth, windowHeight - bottom);
    add(0, top, left, bottom - top);
    add(right, top, windowWidth - right, bottom - top);
    return bars;
}
