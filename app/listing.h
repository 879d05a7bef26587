// The file listing, and its end as the rest of the tool waits for it.
#pragma once

#include "runtime/text.h"

// Lists the database's files, on a thread of its own.
void ListFilesWorker();

// Starts ListFilesWorker on its thread, the listing not ended until the
// worker ends. A listing that cannot start counts as ended at once. True
// when the thread started.
bool StartFileListing();
// True once the worker has ended, however it went; false before any
// listing started.
bool FileListingEnded();
// Waits on the UI thread for the listing's end, handling window messages,
// queued input first, since each change the worker makes to a control waits
// for this thread. False when the main window was closed first or the end
// cannot be told.
bool WaitForFileListing();

// The two sizes for the size label, on two lines.
Text SizeText(const Text& dataSize, const Text& logSize);
