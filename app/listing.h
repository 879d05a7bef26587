// The file listing.
#pragma once

#include <windows.h>

#include "runtime/text.h"

// Lists the database's files, on a thread of its own.
void ListFilesWorker();

// Manual-reset event, set when ListFilesWorker has ended.
HANDLE ListFilesEndedEvent();
// Whether ListFilesWorker has ended, however it went.
bool ListFilesEnded();

// The two sizes for the size label, on two lines.
Text SizeText(const Text& dataSize, const Text& logSize);
