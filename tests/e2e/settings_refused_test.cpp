// The real program refusing settings that GBK cannot hold or no quoting
// keeps safe for every driver, and repeated options: a message naming the
// setting, exit code 2, and no connection (the stand-in's journal stays
// empty).
#include <gtest/gtest.h>

#include <windows.h>

#include "runtime/window.h"
#include "tests/e2e/program_driver.h"
#include "tests/support/standin_support.h"

namespace {

struct RefusedRun {
    std::vector<std::wstring> arguments;
    std::vector<std::wstring> environment;
    std::wstring named;  // what the reason must name
};

// Starts the program with a stand-in that would accept any login, and checks
// the refusal.
void ExpectRefused(const RefusedRun& run)
{
    standin::WriteScenario(standin::Json::object());
    standin::ClearJournal();
    ProgramUnderTest program(run.arguments, run.environment);
    ASSERT_TRUE(program.Started());
    // A program that goes on opens its main window instead.
    WaitUntil(
        [&] { return !program.Windows(kMessageBoxClass).empty() || !program.Windows(kMainWindowClassName).empty(); },
        20000);
    ASSERT_TRUE(program.Windows(kMainWindowClassName).empty()) << "the program went on";
    HWND box = program.WaitForWindow(kMessageBoxClass, 0);
    ASSERT_NE(box, nullptr);
    const std::wstring text = MessageBoxText(box);
    // The usage, which names every option, follows the reason.
    const size_t usage = text.find(L"\r\n\r\n");
    ASSERT_NE(usage, std::wstring::npos) << "box says " << text.size() << " characters";
    const std::wstring reason = text.substr(0, usage);
    EXPECT_NE(reason.find(run.named), std::wstring::npos);
    EXPECT_EQ(text.find(L"evil"), std::wstring::npos) << "the value is never shown";

    PressMessageBoxButton(box);
    EXPECT_EQ(program.WaitForExit(), 2u);
    EXPECT_TRUE(standin::ReadJournal().empty()) << "nothing may reach the driver";
}

TEST(SettingsRefused, ACharacterThatCannotBePassedOnInAnySetting)
{
    // GBK 81 7B, 81 7D, 82 7D and 81 5D: one character to a converting
    // driver, a brace or a bracket to a byte-wise reader. U+1F600: no GBK
    // character at all.
    const std::wstring characters[] = {L"\u4E84", L"\u4E87", L"\u5009", L"\u4E5A", L"\U0001F600"};
    const std::wstring options[] = {L"--server", L"--database", L"--log-name", L"--login"};
    for (const std::wstring& character : characters) {
        ::testing::Message units;
        for (const wchar_t unit : character) {
            units << " " << std::hex << static_cast<unsigned>(unit);
        }
        const std::wstring value = L"x" + character + L";uid=evil;";
        for (const std::wstring& option : options) {
            SCOPED_TRACE(::testing::Message() << option << " with UTF-16" << units);
            ExpectRefused({{option, value}, {L"LOGCLEAN_PASSWORD=p"}, option});
            // One argument: the option's name must come through the conversion.
            ExpectRefused({{option + L"=" + value}, {L"LOGCLEAN_PASSWORD=p"}, option});
        }
        SCOPED_TRACE(::testing::Message() << "the password with UTF-16" << units);
        ExpectRefused({{}, {L"LOGCLEAN_PASSWORD=" + value}, L"LOGCLEAN_PASSWORD"});
    }
}

TEST(SettingsRefused, ARepeatedOption)
{
    ExpectRefused({{L"--database", L"a", L"--database", L"b"}, {}, L"--database"});
    ExpectRefused({{L"--server=a", L"--server", L"a"}, {}, L"--server"});
}

}  // namespace
