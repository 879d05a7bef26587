#include "util/pumping_delay.h"

#include <windows.h>

#include <limits>

#include "runtime/events.h"

namespace {

// The wait wakes for what a thread of this program can receive: every kind
// of input but raw input, for which the program registers no device
// (QS_ALLINPUT without QS_RAWINPUT).
constexpr DWORD kWakeMask = 0xFF;

double Multiplier(int32_t unit)
{
    switch (unit) {
    case 0:
        return 1;
    case 1:
        return 1000;
    case 2:
        return 60000;
    case 3:
        return 3600000;
    default:
        return unit;
    }
}

}  // namespace

int64_t PumpingDelayDueTime(int64_t duration, std::optional<int32_t> unit)
{
    const double product = static_cast<double>(duration) * Multiplier(unit.value_or(0)) * -10000.0;
    // Far enough that no sum with the current time overflows in the system.
    constexpr double kLimit = static_cast<double>(std::numeric_limits<int64_t>::max() / 2);
    if (product < -kLimit) {
        return -static_cast<int64_t>(kLimit);
    }
    if (product > kLimit) {
        return static_cast<int64_t>(kLimit);
    }
    return static_cast<int64_t>(product);
}

bool PumpingDelay(int64_t duration, std::optional<int32_t> unit)
{
    LARGE_INTEGER due;
    due.QuadPart = PumpingDelayDueTime(duration, unit);
    HANDLE timer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
    if (timer == nullptr) {
        return true;
    }
    // A timer that was never set would make the wait endless.
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        for (;;) {
            const DWORD woken = MsgWaitForMultipleObjects(1, &timer, FALSE, INFINITE, kWakeMask);
            if (woken != WAIT_OBJECT_0 + 1) {
                break;  // the timer is due, or the wait failed
            }
            ProcessEvents();
        }
    }
    CloseHandle(timer);
    return true;
}
