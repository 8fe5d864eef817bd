// Asks the running player's main window for WM_NULL with a one-second limit, as a hung-window
// check does, and prints how long the answer took: "answered <ms>" (exit 0) or "no answer"
// (exit 1), "no window" (exit 2). Used by the whole-program tests from Linux.
#include <windows.h>

#include <cstdio>

#include "ui/main_window_win.h"

int main() {
    HWND window = FindWindowW(kMainClass, nullptr);
    if (window == nullptr) {
        std::printf("no window\n");
        return 2;
    }
    DWORD_PTR result = 0;
    const ULONGLONG start = GetTickCount64();
    const LRESULT answered =
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &result);
    const ULONGLONG took = GetTickCount64() - start;
    if (answered == 0) {
        std::printf("no answer\n");
        return 1;
    }
    std::printf("answered %llu\n", took);
    return 0;
}
