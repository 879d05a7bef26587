// Program start and exit.
#include <windows.h>

#include "app/main_window.h"
#include "app/state.h"
#include "app/texts.h"
#include "runtime/program.h"
#include "util/startup.h"

namespace {

std::optional<Text> PasswordFromEnvironment()
{
    std::wstring name = GbkToWide(kPasswordVariable);
    const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), size);
    value.resize(length);
    // Programs this one might start need not see it.
    SetEnvironmentVariableW(name.c_str(), nullptr);
    return WideToGbk(value);
}

}  // namespace

int ProgramStart()
{
    InitRuntime();

    // The settings are fixed before anything connects; a bad command line
    // ends the run here.
    SettingsOutcome outcome = ParseSettings(ProgramArguments(), PasswordFromEnvironment());
    if (outcome.kind != SettingsOutcome::Run) {
        const bool help = outcome.kind == SettingsOutcome::Help;
        ShowMessageBox(outcome.message, help ? MB_ICONINFORMATION : MB_ICONERROR, kCommandLineCaption);
        return help ? 0 : kBadCommandLineExitCode;
    }
    settings = outcome.settings;

    CreateGlobals();
    RegisterExitRoutine(ExitCleanup);
    ProgramInit();
    LoadStartWindow(MainWindow());
    RunMessageLoop();
    return 0;
}
