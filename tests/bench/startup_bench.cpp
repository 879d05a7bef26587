// Start to main window visible: the shipped logclean.exe against the bare
// window program, under the same warm Wine, started one after the other in
// turn. Each start is timed from just before the process is created until its
// main window is visible; the window is then closed and its end awaited
// before the next start.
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
    if (!FindPrograms(shipped, bare)) {
        return 1;
    }
    // A server that takes the login at once: the connect runs beside the start.
    standin::WriteScenario({{"databases", standin::Json::array({"Brenvalottidb"})}});
    standin::ClearJournal();

    Figure figure{"Start to main window visible (logclean.exe)", "a bare Win32 window program", 1.2, {}, {}};
    MeasureInTurn(
        rounds, [&] { return TimeToWindow(shipped, kMainWindowClassName); },
        [&] { return TimeToWindow(bare, kBareWindowClassName); },
        [&](int round, double subject, double base) {
            if (!figure.Add(subject, base)) {
                std::fprintf(stderr, "round %d: a program did not show its window or did not end with 0\n", round + 1);
            }
        });
    return PrintFigure(figure) && figure.subject.size() == static_cast<size_t>(rounds) ? 0 : 1;
}
