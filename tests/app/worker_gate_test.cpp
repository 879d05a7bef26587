// The gate that keeps workers away from the shared state at exit.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "app/worker_gate.h"

namespace {

// Exercises the gate that counts workers inside. Enter hands out a pass, which is returned by
// Leave or at the end of its scope; Close refuses further passes and reports at once whether all
// are back, so it can be called again until they are.
TEST(WorkerGate, ClosedItRefusesEveryPassAndSaysWhetherOneIsStillOut)
{
    WorkerGate gate;
    EXPECT_FALSE(gate.IsClosed());
    {
        WorkerGate::Pass first = gate.Enter();
        WorkerGate::Pass second = gate.Enter();
        EXPECT_TRUE(first);
        EXPECT_TRUE(second);
        second.Leave();
        EXPECT_FALSE(gate.Close()) << "the first pass is still out";
        EXPECT_TRUE(gate.IsClosed());
        EXPECT_FALSE(gate.Enter()) << "no pass once closed";
    }
    // The second pass left early and then went out of scope; counting that twice would upset this
    // answer.
    EXPECT_TRUE(gate.Close()) << "every pass is back";
}

TEST(WorkerGate, APassMovedOnIsReturnedOnce)
{
    WorkerGate gate;
    {
        WorkerGate::Pass pass = gate.Enter();
        WorkerGate::Pass moved = std::move(pass);
        EXPECT_FALSE(pass);
        EXPECT_TRUE(moved);
        WorkerGate::Pass other = gate.Enter();
        other = std::move(moved);  // other's own pass goes back here
        EXPECT_TRUE(other);
    }
    // Holds only if the moved-from passes return nothing and the overwritten one was returned.
    EXPECT_TRUE(gate.Close());
}

TEST(WorkerGate, AWorkerInsideALongCallIsNotWaitedForAndStopsWhenItReturns)
{
    WorkerGate gate;
    std::promise<void> driverAnswers;
    std::atomic<bool> entered{false};
    std::atomic<bool> touchedAfterwards{false};
    std::thread worker([&] {
        WorkerGate::Pass pass = gate.Enter();
        ASSERT_TRUE(pass);
        entered = true;
        driverAnswers.get_future().wait();  // a connect that takes its time
        if (!gate.IsClosed()) {
            touchedAfterwards = true;
        }
    });
    // Without this wait the gate might close first and the worker would get no pass.
    while (!entered) {
        std::this_thread::yield();
    }
    // Must return while the worker is blocked: the promise is set only afterwards, so a waiting
    // Close would hang the test.
    EXPECT_FALSE(gate.Close());
    driverAnswers.set_value();
    worker.join();
    EXPECT_FALSE(touchedAfterwards);
    EXPECT_TRUE(gate.Close());
}

TEST(WorkerGate, ManyWorkersEnteringWhileItClosesLeaveNoPassCountedWrongly)
{
    WorkerGate gate;
    std::atomic<int> insideAfterClose{0};
    std::atomic<bool> closed{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i) {
        workers.emplace_back([&] {
            for (int n = 0; n < 2000; ++n) {
                WorkerGate::Pass pass = gate.Enter();
                if (pass && closed) {
                    ++insideAfterClose;  // got in after Close had answered "empty"
                }
            }
        });
    }
    // The first call shuts the gate; the later ones poll until the passes already out are back.
    while (!gate.Close()) {
        std::this_thread::yield();
    }
    // Set only after Close reported the gate empty, so a worker that holds a pass and sees this
    // flag must have entered too late.
    closed = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(insideAfterClose, 0);
    EXPECT_TRUE(gate.Close());
}

}  // namespace
