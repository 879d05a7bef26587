// The connection attempt and the first button's handlers on the tool's own
// main window in this process, against the SQL Server stand-in.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "app/connect.h"
#include "app/main_window.h"
#include "app/state.h"
#include "app/texts.h"
#include "runtime/window.h"
#include "tests/gui/gui_support.h"
#include "tests/support/process_threads.h"
#include "tests/support/standin_support.h"

namespace {

using standin::Json;

// Each test calls Load once, which makes a new connection object and window, and TearDown removes
// both. The thread count taken just before loading is the measure of whether the workers have
// ended.
class ConnectedWindow : public ::testing::Test {
protected:
    // Loads the window, which starts the connect, and waits for its outcome.
    void Load(const Json& scenario)
    {
        standin::WriteScenario(scenario);
        // The journal has to be empty before the window loads: a SQLDriverConnect left from the
        // previous test would end the wait below at once.
        standin::ClearJournal();
        // The state is shared by the whole process, so the previous test's outcome would otherwise
        // still stand.
        connectState = 0;
        database = new OdbcDatabase();
        threadsBefore_ = ProcessThreadCount();
        LoadStartWindow(MainWindow());
        ASSERT_TRUE(PumpUntil([] { return !standin::ReadCalls("SQLDriverConnect").empty(); }));
        // The worker's thread has come and gone: what it writes is written.
        ASSERT_TRUE(WorkersEnded());
    }
    void TearDown() override
    {
        // A click that found the connection started the listing, which uses
        // the object until it ends.
        EXPECT_TRUE(WorkersEnded());
        // The window goes first, so that no click or tick can reach the object once it is deleted.
        CloseMainWindow();
        delete database;
        database = nullptr;
    }

    static long long Read(const char* unit, UnitProperty property)
    {
        return ReadUnitProperty(MainWindow(), unit, property);
    }
    static Text Status() { return ReadUnitText(MainWindow(), kStatusLabel, UnitProperty::Caption); }
    // The message is sent, not posted, so the click handler has run by the time this returns and
    // its effects can be read on the next line.
    static void Click(const char* button) { SendMessageW(UnitWindow(MainWindow(), button), BM_CLICK, 0, 0); }

    ::testing::AssertionResult WorkersEnded() const
    {
        // Fewer threads than before also pass, since an unrelated thread may end in the meantime.
        // Messages are handled during the wait, so a worker that needs this thread can finish.
        if (PumpUntil([&] { return ProcessThreadCount() <= threadsBefore_; }, 10000)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << ProcessThreadCount() << " threads, " << threadsBefore_ << " before loading";
    }

    int threadsBefore_ = 0;
};

TEST_F(ConnectedWindow, ConnectedClickSwapsTheButtonsAndTheFirstTickStopsTheTimerWithTheBarFull)
{
    // An empty scenario lets the login succeed.
    Load(Json::object());
    EXPECT_EQ(connectState, 1);
    EXPECT_EQ(Status(), kStartStatusText) << "a successful attempt writes nothing";
    EXPECT_EQ(Read(kStatusLabel, UnitProperty::TextColor), 0);

    Click(kInitButton);
    EXPECT_EQ(Read(kTimerUnit, UnitProperty::Interval), 150);
    EXPECT_EQ(Read(kProgressUnit, UnitProperty::Visible), 1);
    EXPECT_EQ(Read(kProgressUnit, UnitProperty::Position), 0);
    EXPECT_EQ(Status(), kConnectWaitingText);
    // Colours are COLORREF values with red in the lowest byte, so 0xFF00 is green and 0xFF is red.
    EXPECT_EQ(Read(kStatusLabel, UnitProperty::TextColor), 0xFF00);
    EXPECT_EQ(Read(kCleanLogButton, UnitProperty::Visible), 1);
    EXPECT_EQ(Read(kInitButton, UnitProperty::Visible), 0);

    // The tests call the tick handler themselves instead of waiting for the 150 ms timer, so the
    // number of ticks is exact.
    OnTimerTick();
    EXPECT_EQ(Read(kTimerUnit, UnitProperty::Interval), 0);
    EXPECT_EQ(Read(kProgressUnit, UnitProperty::Position), 100);
    EXPECT_EQ(Read(kProgressUnit, UnitProperty::Maximum), 100);
    EXPECT_EQ(Read(kProgressUnit, UnitProperty::Minimum), 0);
}

TEST_F(ConnectedWindow, ClickBeforeTheConnectionWaitsForASecondClick)
{
    Load(Json::object());
    // The worker has already ended, so nothing sets the state back to 1 behind the test's back.
    connectState = 0;  // as if the attempt were still running

    Click(kInitButton);
    OnTimerTick();
    OnTimerTick();
    // One step for each tick without a connection.
    EXPECT_EQ(Read(kProgressUnit, UnitProperty::Position), 2);
    EXPECT_EQ(Read(kTimerUnit, UnitProperty::Interval), 150);
    EXPECT_EQ(Read(kInitButton, UnitProperty::Visible), 1);

    connectState = 1;
    // With the connection there, a tick stops the timer and fills the bar, but the swap of the
    // buttons belongs to the click.
    OnTimerTick();
    EXPECT_EQ(Read(kTimerUnit, UnitProperty::Interval), 0);
    EXPECT_EQ(Read(kProgressUnit, UnitProperty::Position), 100);
    EXPECT_EQ(Status(), kConnectWaitingText);
    EXPECT_EQ(Read(kInitButton, UnitProperty::Visible), 1) << "nothing moves on by itself";

    Click(kInitButton);
    EXPECT_EQ(Read(kProgressUnit, UnitProperty::Position), 0);
    EXPECT_EQ(Read(kTimerUnit, UnitProperty::Interval), 150);
    EXPECT_EQ(Read(kInitButton, UnitProperty::Visible), 0);
    EXPECT_EQ(Read(kCleanLogButton, UnitProperty::Visible), 1);
}

TEST_F(ConnectedWindow, FailedConnectShowsTheRedTextAndTheWaitingDisplayRunsForGood)
{
    // The one login listed is someone with the password else, and the attempt does not get in with
    // it, so the state stays 0.
    Load({{"logins", Json::array({{{"uid", "someone"}, {"pwd", "else"}}})}});
    EXPECT_EQ(connectState, 0);
    // Text and colour are separate properties, so the wait ends only once both have arrived.
    EXPECT_TRUE(PumpUntil(
        [] { return Status() == kConnectFailedText && Read(kStatusLabel, UnitProperty::TextColor) == 0xFF; }));

    Click(kInitButton);
    EXPECT_EQ(Status(), kConnectWaitingText);
    EXPECT_EQ(Read(kStatusLabel, UnitProperty::TextColor), 0xFF00);
    EXPECT_EQ(Read(kInitButton, UnitProperty::Visible), 1);
    EXPECT_EQ(Read(kCleanLogButton, UnitProperty::Visible), 0);

    // After 100 ticks the bar stays full; the position read back goes on.
    for (int tick = 0; tick < 120; ++tick) {
        OnTimerTick();
    }
    EXPECT_EQ(Read(kTimerUnit, UnitProperty::Interval), 150);
    EXPECT_EQ(Read(kProgressUnit, UnitProperty::Position), 120);
    // The control itself limits its position to its maximum of 100, while the property read above
    // keeps counting to 120.
    EXPECT_EQ(SendMessageW(UnitWindow(MainWindow(), kProgressUnit), PBM_GETPOS, 0, 0), 100);

    Click(kInitButton);
    EXPECT_EQ(Read(kProgressUnit, UnitProperty::Position), 0) << "each click starts the bar again";
}

}  // namespace
