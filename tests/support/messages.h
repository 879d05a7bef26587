// What tests in several places look for in the system's windows and in a
// thread's message queue.
#pragma once

#include <windows.h>

// The window class of the system's message box.
inline constexpr wchar_t kMessageBoxClass[] = L"#32770";

// Waits, handling no message, until another thread's SendMessage to this
// thread is pending: that thread now waits for this one. False after the
// timeout.
inline bool WaitForSentMessage(DWORD timeoutMs = 10000)
{
    const DWORD start = GetTickCount();
    while ((HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) == 0) {
        if (GetTickCount() - start >= timeoutMs) {
            return false;
        }
        Sleep(5);
    }
    return true;
}
