// The real program under Wine against a real driver (FreeTDS registered as
// "SQL Server") with nothing listening: the connection fails.
#include <gtest/gtest.h>

#include "runtime/window.h"
#include "tests/e2e/main_window_units.h"
#include "tests/e2e/program_driver.h"
#include "tests/support/test_files.h"

namespace {

long long Interval(const MainWindowView& view)
{
    return view.Query(kTimerUnit, static_cast<int>(UnitProperty::Interval));
}
long long Position(const MainWindowView& view)
{
    return view.Query(kProgressUnit, static_cast<int>(UnitProperty::Position));
}

TEST(RealDriver, FailedConnectShowsTheRedTextAndAClickRunsAWaitingDisplayThatNeverStops)
{
    // Nothing listens on 127.0.0.1:1433.
    ProgramUnderTest program;
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForWindow(kMainWindowClassName);
    ASSERT_NE(window, nullptr);
    MainWindowView view(window);

    // The failure text, in red.
    ASSERT_TRUE(WaitUntil(
        [&] { return view.Caption(kStatusLabel) == kFailureText && view.TextColor(kStatusLabel) == RGB(255, 0, 0); }));
    EXPECT_TRUE(view.Visible(kInitButton));
    EXPECT_FALSE(view.Visible(kProgressUnit));
    SaveScreenshot(window, TestDataPath("connect-failed.bmp"));

    view.Click(kInitButton);
    EXPECT_EQ(view.Caption(kStatusLabel), kWaitingText);
    EXPECT_EQ(view.TextColor(kStatusLabel), RGB(0, 255, 0));
    EXPECT_TRUE(view.Visible(kInitButton)) << "without a connection the button stays";
    EXPECT_FALSE(view.Visible(kCleanLogButton));
    EXPECT_TRUE(WaitUntil([&] { return Position(view) >= 5; }));
    EXPECT_EQ(Interval(view), 150) << "nothing stops the timer";

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(), 0u);
}

}  // namespace
