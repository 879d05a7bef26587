// What the benchmarks' baseline programs share with each other and with the
// benchmarks that start them: their class names, and the main window's frame
// as both open it (same title and size, centred, fixed, no maximise box).
#pragma once

#include <windows.h>

inline const wchar_t kBareWindowClassName[] = L"LogcleanBareWindow";
inline const wchar_t kWindowLimitClassName[] = L"LogcleanWindowLimit";

// The frame, of a class registered already; null when it cannot be made.
inline HWND CreateBaselineWindow(const wchar_t* className)
{
    constexpr int kWidth = 533;
    constexpr int kHeight = 369;
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
    return CreateWindowExW(WS_EX_CONTROLPARENT, className, L"Qorvel小工具-数据库日志清理", style, left, top, kWidth,
                           kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}
