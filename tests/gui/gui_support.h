// Helpers for tests that load a window in their own process.
#pragma once

#include <windows.h>

#include <vector>

// Handles this thread's messages for the duration.
void PumpFor(int milliseconds);

// Handles this thread's messages until the condition holds or the timeout
// has passed; the last answer.
template <typename Condition>
bool PumpUntil(Condition condition, int timeoutMs = 5000)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start >= static_cast<DWORD>(timeoutMs)) {
            return condition();
        }
        PumpFor(10);
    }
    return true;
}

// Destroys the loaded main window and takes the WM_QUIT its end posts out of
// the queue, so that the next test starts clean.
void CloseMainWindow();

// What a window shows in a rectangle of its client area, read back from
// the window itself (other windows lying over it do not matter).
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> data;
    COLORREF At(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
};
Pixels Capture(HWND window, const RECT& rect);

// The smallest rectangle holding every pixel that differs from the
// background; empty when there is none.
RECT InkBounds(const Pixels& pixels, COLORREF background);

// A rectangle of the parent's client area that the child covers.
RECT RectInParent(HWND child);
