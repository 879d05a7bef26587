// How many threads a process has: the witness that a worker thread has
// ended, where the worker leaves no other trace.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

inline int ProcessThreadCount(DWORD processId = GetCurrentProcessId())
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        count += entry.th32OwnerProcessID == processId;
    }
    CloseHandle(snapshot);
    return count;
}
