#include "runtime/events.h"

#include "runtime/window.h"

namespace {

DWORD WINAPI ThreadStart(LPVOID parameter)
{
    reinterpret_cast<void (*)()>(parameter)();
    return 0;
}

}  // namespace

bool StartThread(void (*routine)())
{
    HANDLE thread = CreateThread(nullptr, 0, ThreadStart, reinterpret_cast<LPVOID>(routine), 0, nullptr);
    if (thread == nullptr) {
        return false;
    }
    CloseHandle(thread);
    return true;
}

void DispatchWindowMessage(MSG& message)
{
    HWND window = MainWindowHandle();
    if (window != nullptr && IsDialogMessageW(window, &message)) {
        return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void ProcessEvents()
{
    MSG message;
    // Looking first keeps WM_QUIT in the queue; sent messages are handled
    // inside PeekMessage itself.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (message.message == WM_QUIT || !PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            return;
        }
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        DispatchWindowMessage(message);
    }
}

void WaitProcessingEvents(int milliseconds)
{
    const DWORD start = GetTickCount();
    const DWORD duration = milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0;
    for (;;) {
        ProcessEvents();
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed > duration) {
            return;
        }
        // Wakes for input that arrived since the queue was last looked at,
        // so a WM_QUIT left in it does not make this spin.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, duration - elapsed + 1, QS_ALLINPUT);
    }
}
