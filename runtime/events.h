// Threads and the handling of window messages outside the main loop.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// Starts the routine on a new thread and closes the thread's handle at once.
// False when the thread could not be started.
bool StartThread(void (*routine)());

// Handles the calling thread's pending window messages, running the event
// handlers they trigger; returns when none is left or the next one is
// WM_QUIT, which stays in the queue for the message loop.
void ProcessEvents();

// Returns once the tick count has advanced by more than milliseconds since
// the call, handling the calling thread's window messages all the while.
void WaitProcessingEvents(int milliseconds);

// Translates and dispatches one message, with the keyboard navigation of
// the main window between its controls.
void DispatchWindowMessage(MSG& message);
