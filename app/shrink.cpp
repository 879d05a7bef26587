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
// Enough of the server's message to say what went wrong; the box stays
// readable.
constexpr int kMaxServerMessageBytes = 512;

Text ShrinkFailedMessage(const Text& serverError)
{
    Text message = kShrinkFailedMessage;
    if (TextLength(serverError) > 0) {
        message += "\r\n" + TextLeftWhole(serverError, kMaxServerMessageBytes);
    }
    return message;
}

}  // namespace

void OnCleanLogClick()
{
    StartThread(ElapsedTimeWorker);
    const ShrinkOutcome outcome = ShrinkLog();
    if (outcome == ShrinkOutcome::NotRun || MainWindowClosed()) {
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
    if (outcome == ShrinkOutcome::Succeeded) {
        WriteUnitProperty(window, kStatusLabel, UnitProperty::Caption, kShrinkHintText);
        // An earlier failure left the label red; the hint is no failure.
        WriteUnitProperty(window, kStatusLabel, UnitProperty::TextColor, kProgressColor);
    } else {
        WriteUnitProperty(window, kStatusLabel, UnitProperty::Caption, kShrinkFailedText);
        WriteUnitProperty(window, kStatusLabel, UnitProperty::TextColor, kFailureColor);
    }
}

ShrinkOutcome ShrinkLog()
{
    // The listing may still hold the connection; once the window is closed
    // nobody waits for the shrink any more.
    if (!WaitForFileListing() || MainWindowClosed()) {
        return ShrinkOutcome::NotRun;
    }
    sqlText = ShrinkBatch(settings.databaseName, settings.logLogicalName);
    // Every statement must run: a batch cut short after its first statements
    // leaves the database in simple recovery.
    Text serverError;
    const bool succeeded = database->RunBatch(sqlText, serverError);
    const WindowDescription& window = MainWindow();
    WriteUnitProperty(window, kSizeCaptionLabel, UnitProperty::Caption, kSizeCaptionText);
    const Text dataSize = GetFileSizeText(dataFilePath, true);
    const Text logSize = GetFileSizeText(logFilePath, true);
    WriteUnitProperty(window, kSizeTextLabel, UnitProperty::Caption, SizeText(dataSize, logSize));
    WriteUnitProperty(window, kStatusLabel, UnitProperty::Caption, Text());
    TimedMessageBox(succeeded ? Text(kShrinkDoneMessage) : ShrinkFailedMessage(serverError));
    return succeeded ? ShrinkOutcome::Succeeded : ShrinkOutcome::Failed;
}

void ElapsedTimeWorker()
{
    const WindowDescription& window = MainWindow();
    for (int32_t count = 1; count <= kMaxElapsedCount; ++count) {
        // A listing that ended without a handle is no longer waited for either.
        if (filesQuery.load() != SQL_NULL_HSTMT || FileListingEnded() || MainWindowClosed()) {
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
