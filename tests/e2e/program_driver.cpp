#include "tests/e2e/program_driver.h"

#include <commctrl.h>

#include <algorithm>
#include <fstream>

#include "app/main_window.h"
#include "runtime/window.h"
#include "runtime/window_basics.h"
#include "tests/support/environment.h"

namespace {

std::wstring QuoteArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// This process's environment with the given changes, as a CreateProcess block.
std::vector<wchar_t> EnvironmentBlock(const std::vector<std::wstring>& changes)
{
    std::vector<std::wstring> entries;
    wchar_t* current = GetEnvironmentStringsW();
    for (const wchar_t* p = current; *p != L'\0'; p += wcslen(p) + 1) {
        entries.emplace_back(p);
    }
    FreeEnvironmentStringsW(current);
    for (const std::wstring& change : changes) {
        const std::wstring name = change.substr(0, change.find(L'=') + 1);
        for (auto it = entries.begin(); it != entries.end();) {
            it = _wcsnicmp(it->c_str(), name.c_str(), name.size()) == 0 ? entries.erase(it) : it + 1;
        }
        if (change.size() > name.size()) {
            entries.push_back(change);
        }
    }
    std::vector<wchar_t> block;
    for (const std::wstring& entry : entries) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

struct WindowSearch {
    DWORD processId;
    std::wstring className;
    std::vector<HWND> found;
};

// The unit's index in the app's window description: its control id less
// kFirstUnitId, and what the query message names it by. -1 for a name the
// description does not hold.
int UnitIndex(const Text& unit)
{
    const std::vector<UnitDescription>& units = MainWindow().units;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i].name == unit) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == search->processId && IsWindowVisible(window) && ClassName(window) == search->className) {
        search->found.push_back(window);
    }
    return TRUE;
}

}  // namespace

std::wstring WindowsPath(const std::string& unixPath) { return L"Z:" + WideFromUtf8(unixPath); }

ProgramUnderTest::ProgramUnderTest(const std::vector<std::wstring>& arguments,
                                   const std::vector<std::wstring>& environment)
    : ProgramUnderTest(WindowsPath(EnvironmentValue("LOGCLEAN_BUILD_DIR").value_or("") + "/bin/logclean.exe"),
                       arguments, environment)
{
}

ProgramUnderTest::ProgramUnderTest(const std::wstring& exe, const std::vector<std::wstring>& arguments,
                                   const std::vector<std::wstring>& environment)
{
    std::wstring commandLine = QuoteArgument(exe);
    for (const std::wstring& argument : arguments) {
        commandLine += L" " + QuoteArgument(argument);
    }
    std::vector<wchar_t> block = EnvironmentBlock(environment);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        block.data(), nullptr, &startup, &process_)) {
        process_ = {};
    }
}

ProgramUnderTest::~ProgramUnderTest()
{
    if (process_.hProcess != nullptr) {
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.hProcess, 99);
        }
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
}

std::vector<HWND> ProgramUnderTest::Windows(const std::wstring& className) const
{
    WindowSearch search{process_.dwProcessId, className, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ProgramUnderTest::WaitForWindow(const std::wstring& className, DWORD timeoutMs) const
{
    const DWORD start = GetTickCount();
    do {
        std::vector<HWND> found = Windows(className);
        if (!found.empty()) {
            return found.front();
        }
        Sleep(50);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

DWORD ProgramUnderTest::WaitForExit(DWORD timeoutMs)
{
    if (process_.hProcess == nullptr || WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        return STILL_ACTIVE;
    }
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

DWORD ProgramUnderTest::WaitForExitPressingBoxes(std::vector<HWND>& boxes, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD code = WaitForExit(50);
        if (code != STILL_ACTIVE || GetTickCount() - start >= timeoutMs) {
            return code;
        }
        for (HWND box : Windows(kMessageBoxClass)) {
            if (std::find(boxes.begin(), boxes.end(), box) == boxes.end()) {
                boxes.push_back(box);
            }
            PressMessageBoxButton(box);
        }
    }
}

void ProgramUnderTest::Kill()
{
    if (process_.hProcess != nullptr) {
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, 5000);
    }
}

std::wstring WindowText(HWND window) { return WindowTextOf(window); }

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::vector<HWND> ChildWindows(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

std::wstring MessageBoxText(HWND box)
{
    // The message of a standard message box is its static control 0xFFFF.
    HWND text = GetDlgItem(box, 0xFFFF);
    return text != nullptr ? WindowText(text) : std::wstring();
}

void PressMessageBoxButton(HWND box, int id)
{
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
}

bool SaveScreenshot(HWND window, const std::string& unixPath, const std::vector<HWND>& alsoShown)
{
    // Other tests' windows may lie over it.
    std::vector<HWND> shown = {window};
    shown.insert(shown.end(), alsoShown.begin(), alsoShown.end());
    RECT rect = {};
    for (HWND each : shown) {
        SetWindowPos(each, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        RedrawWindow(each, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(each, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    }
    Sleep(300);
    for (HWND each : shown) {
        RECT part;
        if (!GetWindowRect(each, &part)) {
            return false;
        }
        UnionRect(&rect, &rect, &part);
    }
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, old);

    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    const DWORD rowBytes = static_cast<DWORD>((width * 3 + 3) & ~3);
    std::vector<unsigned char> pixels(rowBytes * static_cast<DWORD>(height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    std::ofstream out(WindowsPath(unixPath).c_str(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info), sizeof(info));
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return static_cast<bool>(out);
}

HWND MainWindowView::Unit(const Text& unit) const
{
    const int index = UnitIndex(unit);
    return index >= 0 ? GetDlgItem(window_, kFirstUnitId + index) : nullptr;
}

long long MainWindowView::Query(const Text& unit, int property) const
{
    const int index = UnitIndex(unit);
    DWORD_PTR result = 0;
    if (index < 0 || !SendMessageTimeoutW(window_, kQueryUnitMessage, static_cast<WPARAM>(index),
                                          static_cast<LPARAM>(property), SMTO_ABORTIFHUNG, 5000, &result)) {
        return -1;
    }
    return static_cast<long long>(static_cast<LRESULT>(result));
}

std::wstring MainWindowView::Caption(const Text& unit) const
{
    HWND control = Unit(unit);
    return control != nullptr ? WindowText(control) : std::wstring();
}

COLORREF MainWindowView::TextColor(const Text& unit) const
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(Unit(unit), kLabelGetTextColorMessage, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    return static_cast<COLORREF>(result);
}

std::wstring MainWindowView::ListCell(const Text& unit, int item, int column) const
{
    // The list view writes the text into the program's own memory.
    HWND list = Unit(unit);
    DWORD processId = 0;
    GetWindowThreadProcessId(list, &processId);
    const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        return std::wstring();
    }
    constexpr int kChars = 1024;
    const SIZE_T size = sizeof(LVITEMW) + kChars * sizeof(wchar_t);
    auto* remote = static_cast<unsigned char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    std::wstring text;
    if (remote != nullptr) {
        LVITEMW request = {};
        request.iSubItem = column;
        request.cchTextMax = kChars;
        request.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
        std::vector<wchar_t> buffer(kChars, L'\0');
        DWORD_PTR length = 0;
        if (WriteProcessMemory(process, remote, &request, sizeof request, nullptr) &&
            SendMessageTimeoutW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(remote),
                                SMTO_ABORTIFHUNG, 5000, &length) &&
            ReadProcessMemory(process, request.pszText, buffer.data(), kChars * sizeof(wchar_t), nullptr)) {
            buffer.back() = L'\0';
            text = buffer.data();
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return text;
}

bool MainWindowView::Visible(const Text& unit) const { return IsWindowVisible(Unit(unit)) != FALSE; }

RECT MainWindowView::Rect(const Text& unit) const
{
    RECT rect = {};
    GetWindowRect(Unit(unit), &rect);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void MainWindowView::Click(const Text& unit) const
{
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(Unit(unit), BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &ignored);
}
