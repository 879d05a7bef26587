// Transactions and diagnostics.
#include "odbc/odbc_database.h"

#include "odbc/results.h"

namespace {

SQLRETURN SetAutocommit(SQLHDBC connection, SQLULEN mode)
{
    return SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(mode), SQL_IS_UINTEGER);
}

bool EndTransaction(SQLHDBC connection, SQLSMALLINT completion)
{
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, connection, completion);
    // Not examined: autocommit comes back on even when the end failed, since
    // every transaction starts with its own BeginTransaction.
    NotExamined(SetAutocommit(connection, SQL_AUTOCOMMIT_ON));
    return Succeeded(rc);
}

}  // namespace

bool OdbcDatabase::BeginTransaction() { return Succeeded(SetAutocommit(connectionHandle, SQL_AUTOCOMMIT_OFF)); }

bool OdbcDatabase::Rollback() { return EndTransaction(connectionHandle, SQL_ROLLBACK); }

bool OdbcDatabase::Commit() { return EndTransaction(connectionHandle, SQL_COMMIT); }

int32_t OdbcDatabase::GetDiagnostics(Text& state, Text& message)
{
    int32_t lastNative = 0;
    for (SQLSMALLINT record = 1;; ++record) {
        Text stateBuffer = MakeSpaces(6);
        Text messageBuffer = MakeSpaces(512);
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc =
            SQLGetDiagRec(SQL_HANDLE_DBC, connectionHandle, record, reinterpret_cast<SQLCHAR*>(stateBuffer.data()),
                          &native, reinterpret_cast<SQLCHAR*>(messageBuffer.data()), 512, &length);
        if (Failed(rc)) {
            return 0;
        }
        if (rc == SQL_NO_DATA) {
            return lastNative;
        }
        // A message cut to the buffer still ends at its zero byte; length
        // then gives the full size, which TextLeft does not go past.
        state += stateBuffer.c_str();
        message += TextLeft(messageBuffer, length);
        lastNative = native;
    }
}
