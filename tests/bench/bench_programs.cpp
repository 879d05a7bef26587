#include "tests/bench/bench_programs.h"

#include <cstdio>

#include "tests/support/environment.h"

namespace {

std::wstring PathFromVariable(const char* name)
{
    const std::string value = EnvironmentValue(name).value_or("");
    return !value.empty() ? WindowsPath(value) : std::wstring();
}

}  // namespace

bool FindPrograms(std::wstring& shipped, std::wstring& bare)
{
    shipped = PathFromVariable("LOGCLEAN_PROGRAM");
    bare = PathFromVariable("LOGCLEAN_BARE_PROGRAM");
    if (shipped.empty() || bare.empty()) {
        std::fprintf(stderr, "LOGCLEAN_PROGRAM and LOGCLEAN_BARE_PROGRAM must name the programs\n");
        return false;
    }
    return true;
}

bool FindLimitProgram(std::wstring& limit)
{
    limit = PathFromVariable("LOGCLEAN_LIMIT_PROGRAM");
    if (limit.empty()) {
        std::fprintf(stderr, "LOGCLEAN_LIMIT_PROGRAM must name the window limit program\n");
        return false;
    }
    return true;
}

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
