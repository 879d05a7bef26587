// Program start and exit.
#include <windows.h>

#include "app/main_window.h"
#include "app/state.h"
#include "app/texts.h"
#include "runtime/gbk.h"
#include "runtime/program.h"
#include "util/startup.h"

namespace {

// The password variable's value, when it is set. False when it holds a
// character that GBK cannot.
bool ReadPasswordVariable(std::optional<Text>& password)
{
    std::wstring name = GbkToWide(kPasswordVariable);
    const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) {
        return true;
    }
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), size);
    value.resize(length);
    // Programs this one might start need not see it.
    SetEnvironmentVariableW(name.c_str(), nullptr);
    password = WideToGbkExact(value);
    return password.has_value();
}

SettingsOutcome ReadSettings()
{
    std::optional<Text> password;
    if (!ReadPasswordVariable(password)) {
        return RefusedSettings("环境变量 LOGCLEAN_PASSWORD 含有 GBK 无法表示的字符。");
    }
    return ParseSettings(ProgramArguments(), password);
}

}  // namespace

int ProgramStart()
{
    InitRuntime();

    // The settings are fixed before anything connects; a bad command line
    // ends the run here.
    SettingsOutcome outcome = ReadSettings();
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
