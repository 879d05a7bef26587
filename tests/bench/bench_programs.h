// The programs the Windows benchmarks start: the shipped logclean.exe, the
// bare window program and the window limit program, found through the paths
// the build gives them.
#pragma once

#include <windows.h>

#include <string>

#include "tests/bench/baseline_window.h"
#include "tests/e2e/program_driver.h"

// Windows paths of the shipped exe (LOGCLEAN_PROGRAM) and of the bare window
// program (LOGCLEAN_BARE_PROGRAM); false, saying so, when one is not set.
bool FindPrograms(std::wstring& shipped, std::wstring& bare);

// The Windows path of the window limit program (LOGCLEAN_LIMIT_PROGRAM);
// false, saying so, when it is not set.
bool FindLimitProgram(std::wstring& limit);

// The program's visible top-level window of that class, or null.
HWND VisibleWindow(const ProgramUnderTest& program, const wchar_t* className);

// Polls every millisecond until the condition holds; false after the timeout.
template <typename Condition>
bool PollUntil(Condition condition, DWORD timeoutMs = 20000)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start >= timeoutMs) {
            return false;
        }
        Sleep(1);
    }
    return true;
}

// Returns once the program waits for input and has had a moment more: just
// after its window shows, a program is still busy (the window's mapping, its
// first paints, the input method), and a click timed then times that too.
void WaitUntilSettled(const ProgramUnderTest& program);

// Closes the program's window and waits for its end; ends it hard when it
// does not end. True when it ended with exit code 0.
bool CloseProgram(ProgramUnderTest& program, HWND window);
