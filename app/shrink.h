// The log shrink: the second button's click.
#pragma once

// The click on the second button: shrinks the log and shows the new sizes.
void OnCleanLogClick();
// Runs the shrink batch once the file listing has ended; UI thread.
void ShrinkLog();
// Counts the seconds in the status label while the file-list query has not
// returned, on a thread of its own.
void ElapsedTimeWorker();
