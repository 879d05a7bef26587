#include "app/listing.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/main_window.h"
#include "app/state.h"
#include "app/statement_texts.h"
#include "app/texts.h"
#include "runtime/events.h"
#include "util/file_size.h"

namespace {

constexpr int32_t kListingTimeoutSeconds = 500;

enum class FileColumn { Name, FileName, Size };

// The three columns in the order the result holds them: SQL Server's
// drivers deliver unbound columns only in increasing column order.
std::array<FileColumn, 3> ReadOrder(StatementHandle query)
{
    std::array<std::pair<int32_t, FileColumn>, 3> columns = {{
        {database->FindColumn(query, "name"), FileColumn::Name},
        {database->FindColumn(query, "filename"), FileColumn::FileName},
        {database->FindColumn(query, "size"), FileColumn::Size},
    }};
    std::stable_sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return {columns[0].second, columns[1].second, columns[2].second};
}

void ReadRow(StatementHandle query, const std::array<FileColumn, 3>& order)
{
    for (FileColumn column : order) {
        switch (column) {
        case FileColumn::Name:
            rowName = database->GetTextByName(query, "name");
            break;
        case FileColumn::FileName:
            rowFileName = database->GetTextByName(query, "filename");
            break;
        case FileColumn::Size:
            rowSize = database->GetIntByName(query, "size");
            break;
        }
    }
}

// Manual-reset: set once the worker has ended, reset when a listing starts.
HANDLE EndedEvent()
{
    static const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// Tells a waiting shrink that the listing is over, however it ends.
struct EndSignal {
    ~EndSignal() { SetEvent(EndedEvent()); }
};

}  // namespace

bool StartFileListing()
{
    ResetEvent(EndedEvent());
    if (!StartThread(ListFilesWorker)) {
        SetEvent(EndedEvent());
        return false;
    }
    return true;
}

bool FileListingEnded() { return WaitForSingleObject(EndedEvent(), 0) == WAIT_OBJECT_0; }

bool WaitForFileListing()
{
    const HANDLE ended = EndedEvent();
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

Text SizeText(const Text& dataSize, const Text& logSize)
{
    return kDataSizeLabelText + dataSize + "\r\n" + kLogSizeLabelText + logSize;
}

void ListFilesWorker()
{
    EndSignal endSignal;
    const WindowDescription& window = MainWindow();
    std::array<FileColumn, 3> order{};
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
        if (fetchResult) {
            order = ReadOrder(filesQuery);
        }
    }
    // A query that failed or found no file lists nothing to work with.
    const bool listed = fetchResult;
    for (;;) {
        WorkerGate::Pass pass = workerGate.Enter();
        if (!pass || workerGate.IsClosed() || !fetchResult) {
            break;
        }
        ReadRow(filesQuery, order);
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
    WriteUnitProperty(window, kStatusLabel, UnitProperty::Caption, listed ? kListingDoneText : kListingFailedText);
    WriteUnitProperty(window, kStatusLabel, UnitProperty::TextColor, listed ? kProgressColor : kFailureColor);
}
