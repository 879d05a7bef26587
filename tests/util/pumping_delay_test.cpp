// The message-pumping delay.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <thread>

#include "util/pumping_delay.h"

namespace {

double NowMs()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

TEST(PumpingDelayDueTime, FollowsTheUnitTable)
{
    struct Case {
        int64_t duration;
        std::optional<int32_t> unit;
        int64_t due;
    };
    const int64_t half = std::numeric_limits<int64_t>::max() / 2;
    const Case cases[] = {
        {1000, std::nullopt, -10000000},
        {1000, 0, -10000000},
        {1000, 1, -10000000000LL},
        {1, 2, -600000000},
        {1, 3, -36000000000LL},
        {200, 5, -10000000},  // any other unit is milliseconds per unit
        {7, -2, 140000},      // a negative one gives a time long past
        {0, 3, 0},
        {-1, std::nullopt, 10000},
        // Beyond 2^53 the product rounds as a double does.
        {123456789012345LL, std::nullopt, -1234567890123450112LL},
        {std::numeric_limits<int64_t>::max(), 3, -(half + 1)},
        {std::numeric_limits<int64_t>::min(), 3, half + 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PumpingDelayDueTime(c.duration, c.unit), c.due)
            << c.duration << " unit " << (c.unit ? *c.unit : -999);
    }
}

TEST(PumpingDelay, ReturnsAtOnceForADueTimeInThePast)
{
    // Due now, and half a minute ago: read as a wait of that length
    // instead, the last two would take 30 s.
    struct Case {
        int64_t duration;
        std::optional<int32_t> unit;
    };
    const Case cases[] = {{0, std::nullopt}, {-30, 1}, {-30000, std::nullopt}};
    for (const Case& c : cases) {
        const double start = NowMs();
        EXPECT_TRUE(PumpingDelay(c.duration, c.unit));
        EXPECT_LT(NowMs() - start, 15000) << c.duration;
    }
}

TEST(PumpingDelay, DoesNotEndBeforeTheDueTime)
{
    struct Case {
        int64_t duration;
        std::optional<int32_t> unit;
        double atLeastMs;
    };
    const Case cases[] = {
        {100, std::nullopt, 100},
        {20, 5, 100},
        {1, 1, 1000},
    };
    for (const Case& c : cases) {
        const double start = NowMs();
        EXPECT_TRUE(PumpingDelay(c.duration, c.unit));
        EXPECT_GE(NowMs() - start, c.atLeastMs) << c.duration;
    }
}

// Counts the messages that reach it.
class CountingWindow {
public:
    CountingWindow()
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"LogcleanDelayProbe";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, L"LogcleanDelayProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    }
    ~CountingWindow() { DestroyWindow(window_); }
    HWND Handle() const { return window_; }

    static std::atomic<int> posted;
    static std::atomic<int> sent;
    static std::atomic<double> postedHandledAt;
    static std::atomic<double> sentHandledAt;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_APP) {
            postedHandledAt = NowMs();
            ++posted;
            return 0;
        }
        if (message == WM_APP + 1) {
            sentHandledAt = NowMs();
            ++sent;
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

std::atomic<int> CountingWindow::posted{0};
std::atomic<int> CountingWindow::sent{0};
std::atomic<double> CountingWindow::postedHandledAt{0};
std::atomic<double> CountingWindow::sentHandledAt{0};

TEST(PumpingDelay, HandlesMessagesAsTheyArrive)
{
    CountingWindow probe;
    ASSERT_NE(probe.Handle(), nullptr);
    const HWND window = probe.Handle();

    const HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread other([window, started] {
        SetEvent(started);
        PostMessageW(window, WM_APP, 0, 0);
        // Each send returns only once the delaying thread has handled it, so
        // the second one arrives while the delay is under way.
        SendMessageW(window, WM_APP + 1, 0, 0);
        SendMessageW(window, WM_APP + 1, 0, 0);
    });
    EXPECT_EQ(WaitForSingleObject(started, 10000), WAIT_OBJECT_0);
    const double start = NowMs();
    PumpingDelay(1000);
    const double end = NowMs();
    const int posted = CountingWindow::posted;
    const int sent = CountingWindow::sent;
    // A send left unhandled would keep the other thread waiting for this one.
    for (MSG message; CountingWindow::sent < 2 && NowMs() - end < 10000;) {
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(5);
    }
    other.join();
    CloseHandle(started);

    EXPECT_EQ(posted, 1);
    EXPECT_EQ(sent, 2);
    // Handled during the wait, not once it was over.
    EXPECT_LT(CountingWindow::postedHandledAt - start, 1000);
    EXPECT_LT(CountingWindow::sentHandledAt - start, 1000);
    EXPECT_GE(end - start, 1000);
}

TEST(PumpingDelay, LeavesTheRequestToEndTheLoopInTheQueue)
{
    PostQuitMessage(7);
    EXPECT_TRUE(PumpingDelay(50));
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
}

}  // namespace
