// A system function bound at its first call: one that cannot be bound ends
// the program with an error box that names it, and exit code -1.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/program_driver.h"
#include "tests/support/environment.h"

namespace {

TEST(SystemFunction, OneThatCannotBeBoundEndsTheProgramWithABoxAndMinusOne)
{
    ProgramUnderTest program(WindowsPath(EnvironmentValue("UNBINDABLE_FUNCTION_PROGRAM").value_or("")), {}, {});
    ASSERT_TRUE(program.Started());
    HWND box = program.WaitForWindow(L"#32770");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(MessageBoxText(box).find(L"LogcleanNoSuchFunction"), std::wstring::npos);
    PressMessageBoxButton(box);
    EXPECT_EQ(program.WaitForExit(), static_cast<DWORD>(-1));
}

}  // namespace
