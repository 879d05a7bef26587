#include "app/state.h"

ConnectionSettings settings;

OdbcDatabase* database = nullptr;
WorkerGate workerGate;
std::atomic<int32_t> connectState{0};
Text sqlText;
std::atomic<StatementHandle> filesQuery{SQL_NULL_HSTMT};
Text dataFilePath;
Text logFilePath;
Text dataFileSizeText;
Text logFileSizeText;
Text rowName;
Text rowFileName;
int32_t rowSize = 0;
int32_t rowIndex = 0;
bool fetchResult = false;

void CreateGlobals() { database = new OdbcDatabase(); }

void ExitCleanup()
{
    // A worker still holding its pass (a driver call that has not returned)
    // keeps the connection and the texts; they end with the process.
    if (!workerGate.Close()) {
        return;
    }
    dataFileSizeText.clear();
    dataFilePath.clear();
    logFileSizeText.clear();
    logFilePath.clear();
    sqlText.clear();
    // Disconnecting releases the statements still open on the connection.
    delete database;
    database = nullptr;
    rowName.clear();
    rowFileName.clear();
}
