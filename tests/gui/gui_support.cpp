/*
 * Lets a test act as its window's message loop and measure what the window shows. PumpFor
 * dispatches messages for a given time but leaves a WM_QUIT in the queue, and CloseMainWindow
 * removes it after destroying the window. Capture copies part of a client area into top-down
 * pixels, which InkBounds searches for the extent of what was drawn; RectInParent supplies a
 * child's rectangle in the coordinates Capture expects when given the parent.
 */
#include "tests/gui/gui_support.h"

#include <algorithm>

#include "runtime/events.h"
#include "runtime/window.h"

void PumpFor(int milliseconds)
{
    // The unsigned difference from this start stays right when the tick count wraps round to zero.
    const DWORD start = GetTickCount();
    // The body comes first, so even 0 milliseconds handles what is already waiting.
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (message.message == WM_QUIT || !PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                break;
            }
            DispatchWindowMessage(message);
        }
        // Sleeps until a message arrives or 5 ms pass, so the loop neither spins nor misses its
        // end by much.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < static_cast<DWORD>(milliseconds));
}

void CloseMainWindow()
{
    if (HWND window = MainWindowHandle()) {
        DestroyWindow(window);
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

Pixels Capture(HWND window, const RECT& rect)
{
    // Carries out pending painting now; otherwise a caption just written might not be on the
    // window yet.
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pixels pixels;
    pixels.width = rect.right - rect.left;
    pixels.height = rect.bottom - rect.top;
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = pixels.width;
    // The first row in memory is then the top one, as Pixels::At expects. At 32 bits a pixel the
    // rows have no padding, so one index runs through them all.
    info.bmiHeader.biHeight = -pixels.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, pixels.width, pixels.height, source, rect.left, rect.top, SRCCOPY);
    // GDI may still hold the copy in its batch; it must be finished before the bits are read
    // directly.
    GdiFlush();
    const auto* raw = static_cast<const DWORD*>(bits);
    pixels.data.resize(static_cast<size_t>(pixels.width) * pixels.height);
    for (size_t i = 0; i < pixels.data.size(); ++i) {
        const DWORD bgrx = raw[i];
        // The bitmap has blue in the lowest byte and COLORREF has red there: 0x00FF0000 becomes
        // 0x000000FF.
        pixels.data[i] = RGB((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF);
    }
    // A bitmap cannot be deleted while it is selected. Deleting it also frees the bits, so the
    // pixels are copied out before this.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return pixels;
}

RECT InkBounds(const Pixels& pixels, COLORREF background)
{
    // Starts inside out, so the first differing pixel sets all four sides. Right and bottom are
    // exclusive: a single pixel at (3, 5) gives 3, 5, 4, 6.
    RECT bounds = {pixels.width, pixels.height, 0, 0};
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            if (pixels.At(x, y) != background) {
                bounds.left = std::min<LONG>(bounds.left, x);
                bounds.top = std::min<LONG>(bounds.top, y);
                bounds.right = std::max<LONG>(bounds.right, x + 1);
                bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
            }
        }
    }
    if (bounds.right <= bounds.left) {
        SetRectEmpty(&bounds);
    }
    return bounds;
}

RECT RectInParent(HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    // The rectangle is passed as its two corner points, from screen to parent coordinates.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}
