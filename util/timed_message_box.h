// A message box that closes itself, and the search for a window of a process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "runtime/text.h"

// Shows a modal box that closes itself after the timeout (default 5000 ms);
// style default 0 (OK, no icon), caption default "友情提醒". Without an owner
// given, the box is owned by the first visible parentless window of this
// process found within 1000 ms, or by none; a given owner, 0 included, is used
// as it is. The closing button numbered from 0 (IDOK gives 0); -1 on failure.
int32_t TimedMessageBox(const Text& message, std::optional<int32_t> style = {}, const std::optional<Text>& caption = {},
                        std::optional<HWND> owner = {}, std::optional<int32_t> timeout = {});

// One pass over the top-level windows in Z order for the first that belongs
// to the process, has no parent, is visible (unless visibleOnly is false) and
// whose class name and title contain the given texts (GBK bytes, case
// sensitive). Handles the calling thread's messages between windows. 0 when
// none is found or the time limit (none or negative: 31,536,000 ms) runs out.
HWND FindProcessWindow(DWORD processId, const std::optional<Text>& title = {},
                       const std::optional<Text>& className = {}, std::optional<int32_t> timeLimit = {},
                       std::optional<bool> visibleOnly = {});

// The empty text when the class name cannot be read.
Text GetWindowClassName(HWND window);

// The title in GBK; the empty text for an empty title.
Text GetWindowTitle(HWND window);

// The title as UTF-16LE code units and a zero unit; empty for an empty title.
ByteArray GetWindowTextBytes(HWND window);
