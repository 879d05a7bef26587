// A wait that keeps handling the calling thread's window messages.
#pragma once

#include <cstdint>
#include <optional>

// Waits the duration on a waitable timer, handling the thread's messages
// whenever input arrives. Units: 0 or none milliseconds, 1 seconds,
// 2 minutes, 3 hours; any other value is the number of milliseconds per
// unit. Ends at the first wake-up after the due time, never before it.
// Always true.
bool PumpingDelay(int64_t duration, std::optional<int32_t> unit = {});

// The timer's due time for the delay, in 100-ns intervals: negative for a
// relative time, 0 or more for an absolute one (a negative duration gives a
// time long past). Kept within half the int64 range, beyond any real wait.
int64_t PumpingDelayDueTime(int64_t duration, std::optional<int32_t> unit = {});
