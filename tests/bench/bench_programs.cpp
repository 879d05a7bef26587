#include "tests/bench/bench_programs.h"

#include <cstdlib>

namespace {

std::wstring PathFromVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? WindowsPath(value) : std::wstring();
}

}  // namespace

std::wstring ShippedProgram() { return PathFromVariable("LOGCLEAN_PROGRAM"); }

std::wstring BareProgram() { return PathFromVariable("LOGCLEAN_BARE_PROGRAM"); }

HWND VisibleWindow(const ProgramUnderTest& program, const wchar_t* className)
{
    for (HWND window = FindWindowExW(nullptr, nullptr, className, nullptr); window != nullptr;
         window = FindWindowExW(nullptr, window, className, nullptr)) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        if (processId == program.ProcessId() && IsWindowVisible(window)) {
            return window;
        }
    }
    return nullptr;
}

void WaitUntilSettled(const ProgramUnderTest& program)
{
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, program.ProcessId());
    if (process != nullptr) {
        WaitForInputIdle(process, 10000);
        CloseHandle(process);
    }
    // The events that follow the first idle moment (focus, exposure) come
    // within this; both sides of a figure get the same.
    Sleep(300);
}

bool CloseProgram(ProgramUnderTest& program, HWND window)
{
    PostMessageW(window, WM_CLOSE, 0, 0);
    const DWORD code = program.WaitForExit(20000);
    if (code == STILL_ACTIVE) {
        program.Kill();
    }
    return code == 0;
}
