// The main window's life as every thread sees it, and work carried to the
// UI thread.
#include "runtime/window_state.h"

#include <atomic>

namespace {

std::atomic<HWND> mainWindow{nullptr};
std::atomic<bool> mainWindowClosed{false};
std::atomic<DWORD> uiThread{0};

}  // namespace

HWND MainWindowHandle() { return mainWindow; }

bool MainWindowClosed() { return mainWindowClosed; }

void BeginLoading()
{
    uiThread = GetCurrentThreadId();
    mainWindowClosed = false;
}

void FinishLoading(HWND window) { mainWindow = window; }

void MarkClosed()
{
    mainWindowClosed = true;
    mainWindow = nullptr;
}

void OnUiThread(const std::function<void()>& work)
{
    if (mainWindowClosed) {
        return;
    }
    if (GetCurrentThreadId() == uiThread) {
        work();
        return;
    }
    HWND window = mainWindow;
    if (window != nullptr) {
        // Fails at once when the window is gone in the meantime.
        SendMessageW(window, kRunOnUiThreadMessage, 0, reinterpret_cast<LPARAM>(&work));
    }
}

void RunCarriedWork(LPARAM work)
{
    // Closed while the message was on its way: the work would find no controls.
    if (!mainWindowClosed) {
        (*reinterpret_cast<const std::function<void()>*>(work))();
    }
}
