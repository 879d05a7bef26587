// Running a statement text of several statements to its end.
#include "odbc/odbc_database.h"

#include <climits>

#include "odbc/handles.h"
#include "odbc/results.h"

namespace {

// A driver that kept answering with further results would otherwise hold
// the caller for ever; a batch of this class has a handful of statements.
constexpr int kMaxBatchResults = 1000;
// A statement's records of one call are few; this bounds a driver that
// never says SQL_NO_DATA.
constexpr SQLSMALLINT kMaxRecords = 100;
constexpr SQLSMALLINT kMessageBuffer = 1024;

struct ErrorRecords {
    bool found = false;           // a record other than a warning (class 01)
    Text message;                 // the first such record's message
    bool connectionLost = false;  // a record of class 08
};

struct Record {
    Text state;
    Text message;
};

// One of the statement's records; false when there is no such record.
bool ReadRecord(SQLHSTMT statement, SQLSMALLINT number, Record& record)
{
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    Text message(kMessageBuffer, '\0');
    SQLRETURN rc = SQLGetDiagRec(SQL_HANDLE_STMT, statement, number, state, &native,
                                 reinterpret_cast<SQLCHAR*>(message.data()), kMessageBuffer, &length);
    if (rc == SQL_SUCCESS_WITH_INFO && length >= kMessageBuffer && length < SHRT_MAX) {
        // Cut to the buffer: ask again with room for all of it.
        message.assign(static_cast<size_t>(length) + 1, '\0');
        rc = SQLGetDiagRec(SQL_HANDLE_STMT, statement, number, state, &native,
                           reinterpret_cast<SQLCHAR*>(message.data()), static_cast<SQLSMALLINT>(length + 1), &length);
    }
    if (!SucceededOrInfo(rc)) {
        return false;
    }
    record.state = reinterpret_cast<const char*>(state);
    record.message = message.c_str();
    return true;
}

// What the records of the statement's last call say.
ErrorRecords ReadErrorRecords(SQLHSTMT statement)
{
    ErrorRecords errors;
    Record record;
    for (SQLSMALLINT number = 1; number <= kMaxRecords && ReadRecord(statement, number, record); ++number) {
        if (record.state.compare(0, 2, "08") == 0) {
            errors.connectionLost = true;
        }
        if (!errors.found && record.state.compare(0, 2, "01") != 0) {
            errors.found = true;
            errors.message = record.message;
        }
    }
    return errors;
}

}  // namespace

bool OdbcDatabase::RunBatch(const Text& sql, Text& firstError)
{
    firstError.clear();
    ScopedStatement statement(connectionHandle);
    if (!statement) {
        return false;
    }
    // A new statement has the forward-only cursor: a server cannot open a
    // server cursor on a batch anyway.
    bool succeeded = true;
    bool errorSeen = false;
    bool ended = false;
    SQLRETURN rc = SQLExecDirect(statement.Get(), TextArgument(sql), TextArgumentLength(sql));
    for (int result = 1; result <= kMaxBatchResults; ++result) {
        const BatchAnswer answer = BatchAnswerOf(rc);
        if (answer == BatchAnswer::Error) {
            succeeded = false;
            const ErrorRecords errors = ReadErrorRecords(statement.Get());
            if (!errorSeen) {
                errorSeen = true;
                firstError = errors.message;
            }
            // After a lost link every further call fails the same way.
            if (errors.connectionLost) {
                break;
            }
        } else if (answer == BatchAnswer::Unexpected) {
            succeeded = false;
            break;
        }
        // Closes the current result (rows unread are discarded) and runs
        // the next statement.
        rc = SQLMoreResults(statement.Get());
        if (rc == SQL_NO_DATA) {
            ended = true;
            break;
        }
    }
    // Stopped early: the free cancels what did not run.
    if (!ended) {
        succeeded = false;
    }
    return succeeded;
}
