#include "app/shrink.h"

#include "app/listing.h"
#include "app/main_window.h"
#include "app/state.h"
#include "app/statement_texts.h"
#include "app/texts.h"
#include "runtime/events.h"
#include "util/file_size.h"
#include "util/pumping_delay.h"
#include "util/timed_message_box.h"

namespace {

constexpr int kAfterShrinkWait = 1000;
constexpr int32_t kMaxElapsedCount = 1000;
constexpr int64_t kElapsedStep = 1000;

// Waits for the listing to end, handling the UI thread's messages, since
// each change the worker makes waits for this thread. False when the window
// was closed first.
bool WaitForListing()
{
    const HANDLE ended = ListFilesEndedEvent();
    for (;;) {
        // Input already in the queue does not wake the wait below.
        ProcessEvents();
        if (MainWindowClosed()) {
            return false;
        }
        const DWORD result = MsgWaitForMultipleObjects(1, &ended, FALSE, INFINITE, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0) {
            return true;
        }
        // Without the event nobody can tell when the connection is free.
        if (result == WAIT_FAILED) {
            return false;
        }
    }
}

}  // namespace

void OnCleanLogClick()
{
    StartThread(ElapsedTimeWorker);
    ShrinkLog();
    if (MainWindowClosed()) {
        return;
    }
    WaitProcessingEvents(kAfterShrinkWait);
    // Closed during a wait: the controls are gone, so is anything to show.
    if (MainWindowClosed()) {
        return;
    }
    dataFileSizeText = GetFileSizeText(dataFilePath, true);
    logFileSizeText = GetFileSizeText(logFilePath, true);
    const WindowDescription& window = MainWindow();
    WriteUnitProperty(window, kSizeTextLabel, UnitProperty::Caption, SizeText(dataFileSizeText, logFileSizeText));
    WriteUnitProperty(window, kStatusLabel, UnitProperty::Caption, kShrinkHintText);
}

void ShrinkLog()
{
    // The listing may still hold the connection; once the window is closed
    // nobody waits for the shrink any more.
    if (!WaitForListing() || MainWindowClosed()) {
        return;
    }
    sqlText = ShrinkBatch(settings.databaseName, settings.logLogicalName);
    shrinkQuery = database->OpenQuery(sqlText);
    const WindowDescription& window = MainWindow();
    WriteUnitProperty(window, kSizeCaptionLabel, UnitProperty::Caption, kSizeCaptionText);
    const Text dataSize = GetFileSizeText(dataFilePath, true);
    const Text logSize = GetFileSizeText(logFilePath, true);
    WriteUnitProperty(window, kSizeTextLabel, UnitProperty::Caption, SizeText(dataSize, logSize));
    WriteUnitProperty(window, kStatusLabel, UnitProperty::Caption, Text());
    TimedMessageBox(kShrinkDoneMessage);
}

void ElapsedTimeWorker()
{
    const WindowDescription& window = MainWindow();
    for (int32_t count = 1; count <= kMaxElapsedCount; ++count) {
        if (filesQuery.load() != SQL_NULL_HSTMT || MainWindowClosed()) {
            return;
        }
        {
            WorkerGate::Pass pass = workerGate.Enter();
            if (!pass) {
                return;
            }
            WriteUnitProperty(window, kStatusLabel, UnitProperty::Caption,
                              kElapsedTextBefore + ToText(count) + kElapsedTextAfter);
        }
        PumpingDelay(kElapsedStep);
    }
}
