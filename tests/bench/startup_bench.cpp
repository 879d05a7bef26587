// Start to main window visible: the shipped logclean.exe against the bare
// window program and against the window limit program (what any program
// showing this window must spend), under the same warm Wine, the three
// started one after the other in turn. Each start is timed from just before
// the process is created until its main window is visible; the window is then
// closed and its end awaited before the next start.
#include <windows.h>

#include <cstdio>

#include "runtime/window.h"
#include "tests/bench/bench_programs.h"
#include "tests/bench/figures.h"
#include "tests/support/standin_support.h"

namespace {

// Seconds to the visible window, or a negative value when the program did not
// show it or did not end cleanly.
double TimeToWindow(const std::wstring& exe, const wchar_t* className)
{
    const Stopwatch watch;
    ProgramUnderTest program(exe, {}, {});
    if (!program.Started()) {
        return -1;
    }
    HWND window = nullptr;
    if (!PollUntil([&] { return (window = VisibleWindow(program, className)) != nullptr; })) {
        program.Kill();
        return -1;
    }
    const double seconds = watch.Seconds();
    return CloseProgram(program, window) ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = RoundsFromArguments(argc, argv, 40);
    std::wstring shipped;
    std::wstring bare;
    std::wstring limit;
    if (!FindPrograms(shipped, bare) || !FindLimitProgram(limit)) {
        return 1;
    }
    // A server that takes the login at once: the connect runs beside the start.
    standin::WriteScenario({{"databases", standin::Json::array({"Brenvalottidb"})}});
    standin::ClearJournal();

    const std::string name = "Start to main window visible (logclean.exe)";
    Figure againstBare{name, "a bare Win32 window program", 1.2, {}, {}};
    Figure againstLimit{name, "the limit of this window (a plain Win32 program that builds it)", 1.1, {}, {}};
    MeasureInTurn(
        rounds, [&] { return TimeToWindow(shipped, kMainWindowClassName); },
        [&] { return TimeToWindow(bare, kBareWindowClassName); },
        [&] { return TimeToWindow(limit, kWindowLimitClassName); },
        [&](int round, double subject, double base, double windowLimit) {
            // Each figure keeps the rounds in which both of its sides worked.
            const bool bareKept = againstBare.Add(subject, base);
            const bool limitKept = againstLimit.Add(subject, windowLimit);
            if (!bareKept || !limitKept) {
                std::fprintf(stderr, "round %d: a program did not show its window or did not end with 0\n", round + 1);
            }
        });
    const bool barePrinted = PrintFigure(againstBare);
    const bool limitPrinted = PrintFigure(againstLimit);
    const size_t expected = static_cast<size_t>(rounds);
    const bool complete = againstBare.subject.size() == expected && againstLimit.subject.size() == expected;
    return barePrinted && limitPrinted && complete ? 0 : 1;
}
