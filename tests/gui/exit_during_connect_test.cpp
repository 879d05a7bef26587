// The exit routine beginning while the connect worker is inside the driver.
// Its own executable: the exit routine closes the process's worker gate.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/state.h"
#include "app/texts.h"
#include "runtime/window.h"
#include "tests/gui/gui_support.h"
#include "tests/support/process_threads.h"
#include "tests/support/standin_support.h"

namespace {

using standin::Json;

TEST(ExitDuringConnect, AConnectThatReturnsAfterTheExitRoutineBeganTouchesNothing)
{
    // A failing connect would write the red failure text; it returns once
    // the exit routine has begun.
    const standin::ReleaseFile release("connect");
    standin::WriteScenario({{"connect", {{"release_file", release.Path()}, {"rc", SQL_ERROR}}}});
    standin::ClearJournal();
    CreateGlobals();
    OdbcDatabase* const object = database;
    const int threadsBefore = ProcessThreadCount();
    LoadStartWindow(MainWindow());
    ASSERT_TRUE(PumpUntil([] { return !standin::ReadCalls("wait").empty(); })) << "the worker is inside the driver";

    ExitCleanup();
    EXPECT_EQ(database, object) << "not destroyed under the worker";
    release.Release();

    ASSERT_TRUE(PumpUntil([] { return !standin::ReadCalls("SQLDriverConnect").empty(); }))
        << "the connect has returned";
    // The worker's thread has come and gone: it can write nothing later.
    ASSERT_TRUE(PumpUntil([&] { return ProcessThreadCount() <= threadsBefore; }, 10000))
        << ProcessThreadCount() << " threads, " << threadsBefore << " before loading";
    EXPECT_EQ(ReadUnitText(MainWindow(), kStatusLabel, UnitProperty::Caption), kStartStatusText);
    EXPECT_EQ(ReadUnitProperty(MainWindow(), kStatusLabel, UnitProperty::TextColor), 0);
    EXPECT_EQ(connectState, 0);

    CloseMainWindow();
}

}  // namespace
