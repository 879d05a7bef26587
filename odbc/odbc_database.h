// One ODBC 3 environment and at most one connection, with the statement,
// cursor, column, transaction, diagnostic and browse operations on it.
//
// Results report failure (false, 0, the null handle, the empty text); the
// class shows nothing, logs nothing and throws nothing. Only SQL_SUCCESS
// counts as success, except that connecting also accepts
// SQL_SUCCESS_WITH_INFO. Column indexes count from 0.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <optional>

#include "runtime/text.h"

// Owned by the caller from OpenQuery/PrepareQuery until CloseQuery; 0 is none.
using StatementHandle = SQLHSTMT;

class OdbcDatabase {
public:
    OdbcDatabase();
    OdbcDatabase(const OdbcDatabase&) = delete;
    OdbcDatabase& operator=(const OdbcDatabase&) = delete;

    // The method table, in its order.
    virtual ~OdbcDatabase();
    virtual SQLHDBC GetConnectionHandle();
    virtual void SetConnectionHandle(SQLHDBC handle);
    virtual bool ConnectWithString(const Text& connectionText);
    virtual bool ConnectSqlServer(const Text& server, const Text& database, const std::optional<Text>& user = {},
                                  const std::optional<Text>& password = {});
    virtual bool ConnectAccess(const Text& databasePath, const std::optional<Text>& password = {},
                               std::optional<bool> newerDriver = {});
    virtual bool Disconnect();

    // rowCount, when given, receives SQLRowCount of the statement.
    virtual bool Execute(const Text& sql, SQLLEN* rowCount = nullptr);
    virtual bool ExecuteWithParameters(const Text& sql, SQLLEN* rowCount = nullptr,
                                       const std::optional<ByteArray>& parameter1 = {},
                                       const std::optional<ByteArray>& parameter2 = {},
                                       const std::optional<ByteArray>& parameter3 = {},
                                       const std::optional<ByteArray>& parameter4 = {},
                                       const std::optional<ByteArray>& parameter5 = {});
    // cursorType defaults to SQL_CURSOR_KEYSET_DRIVEN.
    virtual StatementHandle OpenQuery(const Text& sql, std::optional<int32_t> cursorType = {});
    virtual StatementHandle PrepareQuery(const Text& sql, std::optional<int32_t> cursorType = {});
    virtual bool ExecutePrepared(StatementHandle statement);
    // The bytes are bound where they lie: keep them alive and unchanged until
    // the statement has been executed or closed.
    virtual bool BindParameter(StatementHandle statement, int32_t number, const ByteArray& bytes);
    virtual bool CloseQuery(StatementHandle statement);

    virtual bool FetchNext(StatementHandle statement);
    virtual bool FetchPrior(StatementHandle statement);
    virtual bool FetchFirst(StatementHandle statement);
    virtual bool FetchLast(StatementHandle statement);
    virtual bool FetchAbsolute(StatementHandle statement, int32_t row);
    virtual int32_t FindColumn(StatementHandle statement, const Text& name);

    virtual Text GetTextByName(StatementHandle statement, const Text& name);
    virtual ByteArray GetBytesByName(StatementHandle statement, const Text& name);
    virtual int32_t GetIntByName(StatementHandle statement, const Text& name);
    virtual float GetFloatByName(StatementHandle statement, const Text& name);
    virtual double GetDoubleByName(StatementHandle statement, const Text& name);
    virtual Text GetText(StatementHandle statement, int32_t column);
    virtual ByteArray GetBytes(StatementHandle statement, int32_t column);
    virtual int32_t GetInt(StatementHandle statement, int32_t column);
    virtual float GetFloat(StatementHandle statement, int32_t column);
    virtual double GetDouble(StatementHandle statement, int32_t column);

    virtual Text GetColumnName(StatementHandle statement, int32_t column);
    virtual int32_t GetColumnCount(StatementHandle statement);
    virtual int32_t GetColumnType(StatementHandle statement, int32_t column);
    virtual int32_t GetColumnSize(StatementHandle statement, int32_t column);
    virtual bool IsColumnNullable(StatementHandle statement, int32_t column);
    // "select count(1) from " table " " condition; the caller writes WHERE.
    virtual int32_t CountRows(const Text& table, const std::optional<Text>& condition = {});

    virtual bool BeginTransaction();
    virtual bool Rollback();
    virtual bool Commit();
    virtual bool SetConnectionTimeout(int32_t seconds);
    virtual int32_t GetConnectionTimeout();
    // Appends the connection's diagnostic records to state and message.
    virtual int32_t GetDiagnostics(Text& state, Text& message);
    virtual Text BrowseConnect(const Text& connectionText);
    virtual int32_t ListServers(TextArray& names);
    virtual int32_t ListDatabases(const Text& server, const Text& user, const Text& password, TextArray& names);

    // Runs a text of one or more statements to its end on a statement of its
    // own with a default result set: every further result is reached through
    // SQLMoreResults and its rows discarded, since a statement freed with
    // results pending cancels the statements not yet run. A statement error
    // does not stop the reading (the server goes on with the next statement);
    // a lost connection does. True when every statement ran without error;
    // firstError receives the first error's message as the server sent it,
    // the empty text when there was none.
    virtual bool RunBatch(const Text& sql, Text& firstError);

private:
    friend struct OdbcDatabaseTestAccess;

    // Allocates connectionHandle when it is null; false when that fails.
    bool EnsureConnectionHandle();

    // The part of text between the markers; "#引号" in a marker stands for '"'.
    static Text TextBetween(const Text& text, const Text& leftMarker, const Text& rightMarker,
                            std::optional<int32_t> start = {}, std::optional<bool> ignoreCase = {});

    SQLHENV environmentHandle = SQL_NULL_HENV;
    SQLHDBC connectionHandle = SQL_NULL_HDBC;
};
