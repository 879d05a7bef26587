// Drives logclean.exe from a test as a user would: start it, find its
// windows, read and press what it shows, close it, collect its exit code.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "runtime/text.h"
#include "tests/support/messages.h"

// A Unix path (UTF-8, tests/support/environment.h) as the Windows side
// opens it.
std::wstring WindowsPath(const std::string& unixPath);

class ProgramUnderTest {
public:
    // Starts logclean.exe with the arguments; extra "NAME=value" pairs are
    // added to its environment (a value-less "NAME=" removes the variable).
    explicit ProgramUnderTest(const std::vector<std::wstring>& arguments = {},
                              const std::vector<std::wstring>& environment = {});
    // The same for another program, given by its Windows path.
    ProgramUnderTest(const std::wstring& exe, const std::vector<std::wstring>& arguments,
                     const std::vector<std::wstring>& environment);
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    bool Started() const { return process_.hProcess != nullptr; }
    DWORD ProcessId() const { return process_.dwProcessId; }

    // A visible top-level window of the program with that class, or null
    // after the timeout.
    HWND WaitForWindow(const std::wstring& className, DWORD timeoutMs = 20000) const;
    // All visible top-level windows of the program with that class.
    std::vector<HWND> Windows(const std::wstring& className) const;

    // Exit code, or STILL_ACTIVE after the timeout.
    DWORD WaitForExit(DWORD timeoutMs = 20000);
    // The same, pressing each message box that comes up meanwhile; the boxes
    // seen go to boxes, each once, in order.
    DWORD WaitForExitPressingBoxes(std::vector<HWND>& boxes, DWORD timeoutMs = 20000);
    // Ends the program hard (only for cleaning up after a failed test).
    void Kill();

private:
    PROCESS_INFORMATION process_{};
};

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
// Child windows in creation (Z) order.
std::vector<HWND> ChildWindows(HWND parent);

// The text shown in a message box (its static control).
std::wstring MessageBoxText(HWND box);
// Presses the box's button with that id (IDOK by default).
void PressMessageBoxButton(HWND box, int id = IDOK);

// Saves what the window shows on screen, frame included, as a BMP file. The
// window is brought to the top and repainted first. With alsoShown (its
// message box, say) the picture is the rectangle that holds them all.
bool SaveScreenshot(HWND window, const std::string& unixPath, const std::vector<HWND>& alsoShown = {});

// Polls condition every 20 ms until it holds or the timeout has passed; the
// last answer.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = 10000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) {
            return true;
        }
        if (GetTickCount() - start >= timeoutMs) {
            return condition();
        }
        Sleep(20);
    }
}

// The program's main window as its runtime built it from the app's window
// description: units by their form names there (app/main_window.h).
class MainWindowView {
public:
    explicit MainWindowView(HWND window) : window_(window) {}
    HWND Handle() const { return window_; }
    // The unit's control, null for the timer.
    HWND Unit(const Text& unit) const;
    // A numeric unit property (the runtime's UnitProperty) as the program
    // reads it itself; -1 when the program did not answer.
    long long Query(const Text& unit, int property) const;
    std::wstring Caption(const Text& unit) const;
    // The text of a cell of the program's list view; empty when it has none.
    std::wstring ListCell(const Text& unit, int item, int column) const;
    // A transparent label's text colour.
    COLORREF TextColor(const Text& unit) const;
    bool Visible(const Text& unit) const;
    // The unit's rectangle in the main window's client area.
    RECT Rect(const Text& unit) const;
    // Clicks a button as a user would, returning once the click's handler
    // has run (or after 10 s).
    void Click(const Text& unit) const;

private:
    HWND window_;
};
