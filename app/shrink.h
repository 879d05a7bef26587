// The log shrink: the second button's click.
#pragma once

// The click on the second button: shrinks the log and shows the new sizes.
void OnCleanLogClick();
enum class ShrinkOutcome {
    NotRun,     // the window was closed first, or the listing's end cannot be told
    Succeeded,  // every statement of the batch ran without error
    Failed,     // the server reported an error, or the batch was cut short
};

// Runs the shrink batch once the file listing has ended and shows how it
// went in the message box; UI thread.
ShrinkOutcome ShrinkLog();
// Counts the seconds in the status label while the file listing runs and
// its query has not returned, on a thread of its own.
void ElapsedTimeWorker();
