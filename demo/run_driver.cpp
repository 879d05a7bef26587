// Starts logclean.exe for scripts/run and, without a display, uses it as a
// person would: waits for the connection, lists the files, shrinks the log,
// closes the message box and the window, saving a screenshot at each step.
//
//   run-driver.exe --hand-over [-- tool options]
//   run-driver.exe --headless SCREENSHOT_DIR [--journal] [-- tool options]
//
// The password arrives on standard input (nothing: none), so that only the
// tool's environment holds it. --journal: the stand-in's journal
// (STANDIN_JOURNAL) tells when the connection attempt is over. Exit code: the
// tool's, or 1 when a step did not happen.
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/window.h"
#include "tests/e2e/main_window_units.h"
#include "tests/e2e/program_driver.h"
#include "tests/support/environment.h"
#include "tests/support/standin_support.h"

namespace {

const std::wstring kListingDoneText = L"已努力找到文件且为您计算好大小，请批阅。";

// Generous: the machine may be busy with other Wine programs.
constexpr DWORD kStepTimeoutMs = 60000;
// Without the journal: a server that has not refused the login by then is
// taken as connected (a click while it still connects only starts the
// waiting display, and the next click lists).
constexpr DWORD kRefusalWaitMs = 10000;
constexpr DWORD kClickAgainMs = 3000;

void Say(const std::wstring& line)
{
    const std::string bytes = Utf8FromWide(line + L"\n");
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::string ReadStandardInput()
{
    std::string bytes;
    char buffer[512];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    return bytes;
}

std::wstring OneLine(std::wstring text)
{
    for (size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", at)) {
        text.replace(at, 2, L" / ");
    }
    return text.empty() ? L"(empty)" : text;
}

std::wstring ColourName(COLORREF colour)
{
    if (colour == RGB(255, 0, 0)) return L"red";
    if (colour == RGB(0, 255, 0)) return L"green";
    if (colour == RGB(0, 0, 0)) return L"black";
    wchar_t name[16];
    wsprintfW(name, L"#%02x%02x%02x", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return name;
}

class HeadlessRun {
public:
    HeadlessRun(ProgramUnderTest& program, const std::string& screenshots, bool journal)
        : program_(program), screenshots_(screenshots), journal_(journal)
    {
    }

    int Run()
    {
        HWND window = nullptr;
        HWND box = nullptr;
        WaitUntil(
            [&] {
                window = First(kMainWindowClassName);
                box = First(kMessageBoxClass);
                return window != nullptr || box != nullptr;
            },
            kStepTimeoutMs);
        if (window == nullptr && box != nullptr) {
            // A refused command line, or the usage.
            Say(L"logclean says: " + OneLine(MessageBoxText(box)));
            PressMessageBoxButton(box);
            return Closed();
        }
        if (window == nullptr) {
            return Failed(L"the main window did not appear");
        }
        view_ = std::make_unique<MainWindowView>(window);

        const bool refused = !WaitForTheConnection();
        Shot(L"1-started");
        if (refused) {
            Say(L"the connection failed: there is nothing to list");
            return Close();
        }

        const Listing listing = ListTheFiles();
        if (listing == Listing::Refused) {
            Say(L"the connection failed: " + OneLine(view_->Caption(kStatusLabel)));
            return Close();
        }
        if (listing == Listing::NotDone) {
            Shot(L"2-listed");
            return Failed(L"the listing did not finish");
        }
        Shot(L"2-listed", true);

        // The handler stays in the message box: post the click.
        PostMessageW(view_->Unit(kCleanLogButton), BM_CLICK, 0, 0);
        box = nullptr;
        if (!WaitUntil([&] { return (box = First(kMessageBoxClass)) != nullptr; }, kStepTimeoutMs)) {
            return Failed(L"no message box after the shrink");
        }
        Shot(L"3-shrink-box", true, box);
        Say(L"  message box: " + OneLine(WindowText(box)) + L": " + OneLine(MessageBoxText(box)));

        // The status line stays empty until the shrink's last word: the hint,
        // or what failed.
        const std::wstring statusAtTheBox = view_->Caption(kStatusLabel);
        PressMessageBoxButton(box);
        if (!WaitUntil([&] { return view_->Caption(kStatusLabel) != statusAtTheBox; }, kStepTimeoutMs)) {
            Shot(L"4-shrunk");
            return Failed(L"nothing followed the message box");
        }
        Shot(L"4-shrunk", true);
        return Close();
    }

private:
    HWND First(const std::wstring& className) const
    {
        const std::vector<HWND> found = program_.Windows(className);
        return found.empty() ? nullptr : found.front();
    }

    // False when the login was refused.
    bool WaitForTheConnection() const
    {
        auto refused = [&] { return view_->Caption(kStatusLabel) == kFailureText; };
        if (journal_) {
            std::vector<standin::Json> connects;
            WaitUntil([&] { return !(connects = standin::ReadCalls("SQLDriverConnect")).empty(); }, kStepTimeoutMs);
            // The failure text follows a refusing answer.
            if (connects.empty() || connects.back()["rc"].get<int>() > 1) {
                WaitUntil(refused, kStepTimeoutMs);
            }
            return !refused();
        }
        return !WaitUntil(refused, kRefusalWaitMs);
    }

    enum class Listing { Done, Refused, NotDone };

    // Clicks the first button, and again while it still shows after a
    // while (the connection was not there yet).
    Listing ListTheFiles() const
    {
        for (DWORD start = GetTickCount(); GetTickCount() - start < kStepTimeoutMs;) {
            if (view_->Visible(kInitButton)) {
                view_->Click(kInitButton);
            }
            if (WaitUntil([&] { return view_->Caption(kStatusLabel) == kListingDoneText; }, kClickAgainMs)) {
                return Listing::Done;
            }
            if (view_->Caption(kStatusLabel) == kFailureText) {
                return Listing::Refused;
            }
        }
        return Listing::NotDone;
    }

    void Shot(const std::wstring& name, bool withSizes = false, HWND box = nullptr) const
    {
        const std::string path = screenshots_ + "/" + Utf8FromWide(name) + ".bmp";
        std::vector<HWND> alsoShown;
        if (box != nullptr) alsoShown.push_back(box);
        const bool saved = SaveScreenshot(view_->Handle(), path, alsoShown);
        Say(name + (saved ? L"" : L" (no screenshot)") + L"  status (" + ColourName(view_->TextColor(kStatusLabel)) +
            L"): " + OneLine(view_->Caption(kStatusLabel)));
        if (withSizes) {
            Say(L"  sizes: " + OneLine(view_->Caption(kSizeTextLabel)));
        }
    }

    int Close()
    {
        PostMessageW(view_->Handle(), WM_CLOSE, 0, 0);
        return Closed();
    }

    int Closed()
    {
        const DWORD code = program_.WaitForExit(kStepTimeoutMs);
        if (code == STILL_ACTIVE) {
            return Failed(L"logclean did not end");
        }
        Say(L"logclean exit code: " + std::to_wstring(code));
        return static_cast<int>(code);
    }

    int Failed(const std::wstring& what)
    {
        Say(L"headless run: " + what);
        for (HWND box : program_.Windows(kMessageBoxClass)) PressMessageBoxButton(box);
        if (view_ != nullptr) PostMessageW(view_->Handle(), WM_CLOSE, 0, 0);
        if (program_.WaitForExit(10000) == STILL_ACTIVE) program_.Kill();
        return 1;
    }

    ProgramUnderTest& program_;
    std::string screenshots_;
    bool journal_;
    std::unique_ptr<MainWindowView> view_;
};

}  // namespace

int main()
{
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> args(argv + 1, argv + count);
    LocalFree(argv);

    bool headless = false;
    bool journal = false;
    std::string screenshots;
    std::vector<std::wstring> toolArguments;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"--") {
            toolArguments.assign(args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        if (args[i] == L"--headless" && i + 1 < args.size()) {
            headless = true;
            screenshots = Utf8FromWide(args[++i]);
        } else if (args[i] == L"--journal") {
            journal = true;
        } else if (args[i] != L"--hand-over") {
            Say(L"run-driver: unknown option " + args[i]);
            return 1;
        }
    }

    // The password reaches the tool only; with none, the tool must not find
    // one in the environment either.
    const std::string password = ReadStandardInput();
    // The desktop process lives as long as some program uses the desktop, and
    // takes the environment of the program that starts it: start it here,
    // before the tool, whose environment holds the password.
    GetDesktopWindow();

    // The shipped exe, stripped, beside the tested one with its debug information.
    const std::wstring exe =
        WindowsPath(EnvironmentValue("LOGCLEAN_BUILD_DIR").value_or(".") + "/release/logclean.exe");
    ProgramUnderTest program(exe, toolArguments, {L"LOGCLEAN_PASSWORD=" + WideFromUtf8(password)});
    if (!program.Started()) {
        Say(L"run-driver: logclean.exe did not start");
        return 1;
    }
    if (!headless) {
        return static_cast<int>(program.WaitForExit(INFINITE));
    }
    return HeadlessRun(program, screenshots, journal).Run();
}
