// How the sources of the class read ODBC's return codes, in one place.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

// The class's rule: a call succeeded only when it said SQL_SUCCESS. A
// warning counts as a failure, since a result of the class carries no
// diagnostics with it.
inline bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS; }

// The call did its work, with or without a warning: the handle, the binding
// or the record it was asked for exists afterwards.
inline bool SucceededOrInfo(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Connecting also takes a warning: SQL Server's drivers report the database
// and the language they switched to as warnings of every connect, and a
// driver that skips an attribute it does not know warns too.
inline bool ConnectSucceeded(SQLRETURN rc) { return SucceededOrInfo(rc); }

// The call did nothing at all.
inline bool Failed(SQLRETURN rc) { return rc == SQL_ERROR || rc == SQL_INVALID_HANDLE; }

// What one answer of a batch (its SQLExecDirect or an SQLMoreResults) says.
enum class BatchAnswer {
    Ran,         // the statement ran, warnings or not, or the batch has no more
    Error,       // the statement failed; the server goes on with the next one
    Unexpected,  // an answer a batch without parameters or asynchronous execution cannot give
};

inline BatchAnswer BatchAnswerOf(SQLRETURN rc)
{
    if (rc == SQL_ERROR) {
        return BatchAnswer::Error;
    }
    return SucceededOrInfo(rc) || rc == SQL_NO_DATA ? BatchAnswer::Ran : BatchAnswer::Unexpected;
}

// Marks a call whose result is deliberately not examined; a comment beside
// the call says why.
template <typename Result>
inline void NotExamined(const Result&)
{
}
