// The log shrink as a user meets it, from outside: the shipped logclean.exe
// against the stand-in's server model, with real database files, set against
// the bare window program doing the same waits. Two figures: a click on the
// second button to the success box visible, and the box closed to the hint
// shown. Each round starts each program afresh (so every click is a first
// click, as a user's is), in turn, one after the other.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/window.h"
#include "runtime/window_basics.h"
#include "tests/bench/bench_programs.h"
#include "tests/bench/figures.h"
#include "tests/support/standin_support.h"
#include "tests/support/test_files.h"

namespace {

using standin::Json;

// Units of both windows, as control ids.
constexpr int kInitButtonId = kFirstUnitId + 6;
constexpr int kCleanLogButtonId = kFirstUnitId + 7;
constexpr int kStatusLabelId = kFirstUnitId + 2;

const wchar_t kBoxClass[] = L"#32770";
const wchar_t kListingDoneText[] = L"已努力找到文件且为您计算好大小，请批阅。";
const wchar_t kHintText[] = L"请注意查看日志大小，小于50M，就别蹂躏了！";
constexpr long long kDataBytes = 2359296;
constexpr long long kLogBytes = 1048576;
constexpr long long kShrunkBytes = 131072;

// A file of the model database with its sysfiles ids; group 0 holds the log.
Json File(int id, int group, const std::string& name, const std::string& unixPath)
{
    Json file = ModelFile(name, unixPath);
    file["fileid"] = id;
    file["groupid"] = group;
    return file;
}

struct Spans {
    double clickToBox = -1;
    double closedToHint = -1;
};

std::wstring StatusText(HWND window) { return WindowTextOf(GetDlgItem(window, kStatusLabelId)); }

// Once connected, the first button starts the listing and gives way to the
// second; a click before the connect has returned only shows the waiting
// display, so it is repeated.
bool List(HWND window)
{
    HWND cleanLog = GetDlgItem(window, kCleanLogButtonId);
    const bool started = PollUntil(
        [&] {
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(kInitButtonId, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, kInitButtonId)));
            return PollUntil([&] { return IsWindowVisible(cleanLog) != FALSE; }, 100);
        },
        10000);
    return started && PollUntil([&] { return StatusText(window) == kListingDoneText; });
}

// Starts the program, readies it and times the two spans of one click.
Spans TimeShrink(const std::wstring& exe, const std::vector<std::wstring>& arguments, const wchar_t* className,
                 bool listFirst)
{
    Spans spans;
    ProgramUnderTest program(exe, arguments, {});
    HWND window = nullptr;
    if (!program.Started() || !PollUntil([&] { return (window = VisibleWindow(program, className)) != nullptr; }) ||
        (listFirst && !List(window))) {
        program.Kill();
        return spans;
    }
    WaitUntilSettled(program);
    HWND box = nullptr;
    const Stopwatch clicked;
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(kCleanLogButtonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, kCleanLogButtonId)));
    const bool boxShown = PollUntil([&] { return (box = VisibleWindow(program, kBoxClass)) != nullptr; });
    const double clickToBox = clicked.Seconds();
    if (boxShown) {
        const Stopwatch closed;
        PressMessageBoxButton(box);
        if (PollUntil([&] { return StatusText(window) == kHintText; })) {
            spans.closedToHint = closed.Seconds();
            spans.clickToBox = clickToBox;
        }
    }
    if (!CloseProgram(program, window)) {
        spans = Spans();
    }
    return spans;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = RoundsFromArguments(argc, argv, 15);
    std::wstring shipped;
    std::wstring bare;
    if (!FindPrograms(shipped, bare)) {
        return 1;
    }
    const std::string dataPath = TestDataPath("Brenvalottidb.mdf");
    const std::string logPath = TestDataPath("Brenvalottidb_log.ldf");
    // The server runs the batch statement by statement, as the program reads it.
    Json log = File(2, 0, "BrenvalottiDB_log", logPath);
    log["shrink_to"] = kShrunkBytes;
    Json database = {{"name", "Brenvalottidb"},
                     {"recovery", "FULL"},
                     {"files", Json::array({File(1, 1, "Brenvalottidb", dataPath), log})}};
    standin::WriteScenario({{"databases", Json::array({database})}});

    auto shrinkShipped = [&] {
        // Every round shrinks a log of the same size.
        MakeFile(dataPath, kDataBytes);
        MakeFile(logPath, kLogBytes);
        standin::ClearJournal();
        return TimeShrink(shipped, {}, kMainWindowClassName, true);
    };
    auto shrinkBare = [&] { return TimeShrink(bare, {L"--shrink-waits"}, kBareWindowClassName, false); };

    Figure clickToBox{
        "Click on the shrink button to the message box (logclean.exe)", "a bare window showing the box", 0, {}, {}};
    Figure closedToHint{
        "Message box closed to the hint (logclean.exe)", "a bare window doing the same 1000 ms wait", 0, {}, {}};
    MeasureInTurn(rounds, shrinkShipped, shrinkBare, [&](int round, const Spans& subject, const Spans& base) {
        // A failed round has no span at all.
        if (!clickToBox.Add(subject.clickToBox, base.clickToBox) ||
            !closedToHint.Add(subject.closedToHint, base.closedToHint)) {
            std::fprintf(stderr, "round %d: a program did not show the box and the hint, or did not end with 0\n",
                         round + 1);
        }
    });
    const bool printed = PrintFigure(clickToBox) & PrintFigure(closedToHint);
    return printed && clickToBox.subject.size() == static_cast<size_t>(rounds) ? 0 : 1;
}
