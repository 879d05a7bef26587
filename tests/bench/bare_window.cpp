// The benchmarks' baseline: a bare Win32 program that opens a window of the
// main window's size the same way (centred, fixed frame, same title) and runs
// a plain message loop. With "--shrink-waits" it also has a button (id 1007)
// and a label (id 1002); a click empties the label, shows the success box and,
// once the box is closed, waits 1000 ms handling messages before the label
// shows the hint: the waits of the log shrink with none of its work.
#include <windows.h>

#include <cwchar>

#include "tests/bench/baseline_window.h"

namespace {

constexpr int kLabelId = 1002;
constexpr int kButtonId = 1007;
constexpr DWORD kAfterBoxWait = 1000;

// As the program's own wait: messages are handled until the tick count has
// advanced by more than the duration.
void WaitHandlingMessages(DWORD duration)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed > duration) {
            return;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, duration - elapsed + 1, QS_ALLINPUT);
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
            HWND label = GetDlgItem(window, kLabelId);
            SetWindowTextW(label, L"");
            MessageBoxW(window, L"执行成功！", L"友情提醒", MB_OK);
            WaitHandlingMessages(kAfterBoxWait);
            if (IsWindow(label)) {
                SetWindowTextW(label, L"请注意查看日志大小，小于50M，就别蹂躏了！");
            }
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    const bool shrinkWaits = std::wcsstr(GetCommandLineW(), L"--shrink-waits") != nullptr;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = CreateSolidBrush(RGB(236, 236, 236));
    windowClass.lpszClassName = kBareWindowClassName;
    if (!RegisterClassExW(&windowClass)) {
        return 1;
    }
    HWND window = CreateBaselineWindow(kBareWindowClassName);
    if (window == nullptr) {
        return 1;
    }
    if (shrinkWaits) {
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 24, 88, 480, 80, window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLabelId)), instance, nullptr);
        CreateWindowExW(0, L"BUTTON", L"清理数据库日志", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 146, 264, 248, 64,
                        window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance, nullptr);
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
