// The state that the start and exit routines, the event handlers and the
// worker threads share.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/settings.h"
#include "app/worker_gate.h"
#include "odbc/odbc_database.h"

extern ConnectionSettings settings;

extern OdbcDatabase* database;
// Workers pass it around each use of database, the texts below and each
// control write; ExitCleanup closes it.
extern WorkerGate workerGate;
// 1 once the one connection attempt has succeeded.
extern std::atomic<int32_t> connectState;
extern Text sqlText;
// Written once by the file listing; polled by the elapsed-time workers.
extern std::atomic<StatementHandle> filesQuery;
extern Text dataFilePath;
extern Text logFilePath;
extern Text dataFileSizeText;
extern Text logFileSizeText;
extern Text rowName;
extern Text rowFileName;
extern int32_t rowSize;
extern int32_t rowIndex;
extern bool fetchResult;

void CreateGlobals();
void ExitCleanup();
