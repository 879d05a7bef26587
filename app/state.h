// The state that the start and exit routines, the event handlers and the
// worker threads share, with who writes and reads each and on which thread.
//
// Threads: the UI thread runs ProgramStart, every event handler (among them
// OnInitClick, OnTimerTick, OnCleanLogClick with ShrinkLog) and ExitCleanup.
// Workers: ConnectWorker (once, from the window's creation), ListFilesWorker
// (at most once, from the first button) and one ElapsedTimeWorker per click
// on the second button. A worker uses the connection and the texts below
// only while it holds a pass of workerGate; ExitCleanup releases them only
// once no pass is out.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/settings.h"
#include "app/worker_gate.h"
#include "odbc/odbc_database.h"

// Written by ProgramStart on the UI thread before the window loads, and
// never again; read without a lock by ConnectWorker, ListFilesWorker and
// ShrinkLog.
extern ConnectionSettings settings;

// Created by CreateGlobals on the UI thread before any worker starts;
// destroyed by ExitCleanup. The connection has one user at a time:
// ConnectWorker until connectState is 1 (nothing else can start before),
// then ListFilesWorker, then ShrinkLog on the UI thread, which starts only
// once the listing has ended (WaitForFileListing).
extern OdbcDatabase* database;
// Any thread; it guards itself. Workers pass it around each use of database,
// the texts below and each control write; ExitCleanup closes it.
extern WorkerGate workerGate;
// 1 once the one connection attempt has succeeded, 0 before and after a
// failure. Written once by ConnectWorker; read on the UI thread by
// OnInitClick and OnTimerTick.
extern std::atomic<int32_t> connectState;
// The statement text last sent: written and read by ListFilesWorker, later
// by ShrinkLog (the same order as the connection); cleared by ExitCleanup.
extern Text sqlText;
// The file-list query's statement; the null handle until it has run, and
// when it failed. Written once by ListFilesWorker, which also fetches and
// reads through it; polled without a lock by every ElapsedTimeWorker. Never
// closed: the disconnect at exit releases it.
extern std::atomic<StatementHandle> filesQuery;
// The data and log files' paths as the server reports them: written by
// ListFilesWorker; read on the UI thread by ShrinkLog and OnCleanLogClick
// once the listing has ended. Cleared by ExitCleanup.
extern Text dataFilePath;
extern Text logFilePath;
// The two files' formatted sizes: written and read by ListFilesWorker, later
// by OnCleanLogClick on the UI thread. Cleared by ExitCleanup.
extern Text dataFileSizeText;
extern Text logFileSizeText;
// The row being listed, its list item and the last fetch's result:
// ListFilesWorker's alone, on its thread.
extern Text rowName;
extern Text rowFileName;
extern int32_t rowSize;
extern int32_t rowIndex;
extern bool fetchResult;

// Creates database; ProgramStart, UI thread.
void CreateGlobals();
// The exit routine, UI thread: closes workerGate and, when no worker holds
// a pass, releases the texts and database.
void ExitCleanup();
