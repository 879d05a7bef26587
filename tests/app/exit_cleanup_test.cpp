// The exit routine with a worker still holding its pass, and without.
#include <gtest/gtest.h>

#include "app/state.h"

namespace {

// Calls the exit routine twice around one worker's pass: the first call closes the gate but leaves
// the object and texts alone, the second, after the pass is returned, releases them.
TEST(ExitCleanup, LeavesTheObjectAndTheTextsToAWorkerStillInsideAndReleasesThemOnceItHasLeft)
{
    CreateGlobals();
    ASSERT_NE(database, nullptr);
    // Kept to show that the pointer itself is unchanged.
    OdbcDatabase* const object = database;
    sqlText = "select 1";
    dataFilePath = "C:\\data.mdf";

    WorkerGate::Pass worker = workerGate.Enter();
    ASSERT_TRUE(worker);
    ExitCleanup();
    EXPECT_EQ(database, object) << "not destroyed under the worker";
    EXPECT_EQ(sqlText, "select 1");
    EXPECT_EQ(dataFilePath, "C:\\data.mdf");
    EXPECT_FALSE(workerGate.Enter()) << "no worker gets in any more";

    worker.Leave();
    ExitCleanup();
    EXPECT_EQ(database, nullptr);
    EXPECT_TRUE(sqlText.empty());
    EXPECT_TRUE(dataFilePath.empty());
}

}  // namespace
