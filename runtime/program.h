// Process start and end, the main window's message loop, message boxes.
//
// The runtime owns WinMain: it calls the program's ProgramStart on the
// thread that is the UI thread from then on, then the registered exit
// routines, and ends the process with ProgramStart's result.
#pragma once

#include <vector>

#include "runtime/text.h"

// Defined by the program.
int ProgramStart();

// Readies the runtime (process heap, OLE, the program's directory as the
// current directory). On failure it shows an error box and ends the process.
void InitRuntime();

// Called once at program end, on the UI thread, after the message loop has
// ended and the main window is gone.
void RegisterExitRoutine(void (*routine)());

// The entry point's part: calls the registered routines in their order.
void RunExitRoutines();

// Dispatches the UI thread's messages until the main window has been closed.
void RunMessageLoop();

// The command-line arguments after the program name, as GBK texts, each
// saying whether GBK holds all of its characters.
std::vector<ProgramArgument> ProgramArguments();

// A modal box; the result numbers the closing button from 0 (IDOK gives 0).
int ShowMessageBox(const Text& message, int style = 0, const Text& caption = Text());

// Shows an error box and ends the process with exit code -1.
[[noreturn]] void FatalError(const Text& message);
