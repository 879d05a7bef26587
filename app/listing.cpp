#include "app/listing.h"

#include "app/main_window.h"
#include "app/state.h"
#include "app/statement_texts.h"
#include "app/texts.h"
#include "util/file_size.h"

namespace {

constexpr int32_t kListingTimeoutSeconds = 500;

// Tells a waiting shrink that the listing is over, however it ends.
struct EndSignal {
    ~EndSignal() { SetEvent(ListFilesEndedEvent()); }
};

}  // namespace

HANDLE ListFilesEndedEvent()
{
    static const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

Text SizeText(const Text& dataSize, const Text& logSize)
{
    return kDataSizeLabelText + dataSize + "\r\n" + kLogSizeLabelText + logSize;
}

void ListFilesWorker()
{
    EndSignal endSignal;
    const WindowDescription& window = MainWindow();
    {
        WorkerGate::Pass pass = workerGate.Enter();
        if (!pass) {
            return;
        }
        ListViewDeleteAll(window, kFileListUnit);
        sqlText = FileListQuery(settings.databaseName);
        database->SetConnectionTimeout(kListingTimeoutSeconds);
        filesQuery = database->OpenQuery(sqlText);
        // The exit routine may have begun while the driver had this thread.
        if (workerGate.IsClosed()) {
            return;
        }
        fetchResult = database->FetchFirst(filesQuery);
    }
    for (;;) {
        WorkerGate::Pass pass = workerGate.Enter();
        if (!pass || workerGate.IsClosed() || !fetchResult) {
            break;
        }
        rowName = database->GetTextByName(filesQuery, "name");
        rowFileName = database->GetTextByName(filesQuery, "filename");
        rowSize = database->GetIntByName(filesQuery, "size");
        rowIndex = ListViewInsertItem(window, kFileListUnit);
        ListViewSetItemText(window, kFileListUnit, rowIndex, 0, ToText(rowIndex + 1));
        ListViewSetItemText(window, kFileListUnit, rowIndex, 1, rowName);
        ListViewSetItemText(window, kFileListUnit, rowIndex, 2, rowFileName);
        ListViewSetItemText(window, kFileListUnit, rowIndex, 3, ToText(rowSize));
        fetchResult = database->FetchNext(filesQuery);
    }
    WorkerGate::Pass pass = workerGate.Enter();
    if (!pass || workerGate.IsClosed()) {
        return;
    }
    // The server's first row is taken as the data file, its second as the log.
    dataFilePath = ListViewGetItemText(window, kFileListUnit, 0, 2);
    logFilePath = ListViewGetItemText(window, kFileListUnit, 1, 2);
    dataFileSizeText = GetFileSizeText(dataFilePath, true);
    logFileSizeText = GetFileSizeText(logFilePath, true);
    WriteUnitProperty(window, kSizeCaptionLabel, UnitProperty::Caption, kSizeCaptionText);
    WriteUnitProperty(window, kSizeTextLabel, UnitProperty::Caption, SizeText(dataFileSizeText, logFileSizeText));
    WriteUnitProperty(window, kStatusLabel, UnitProperty::Caption, kListingDoneText);
    WriteUnitProperty(window, kStatusLabel, UnitProperty::TextColor, kProgressColor);
}
