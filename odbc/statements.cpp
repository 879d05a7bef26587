// Statement execution: direct, prepared with byte-array parameters, and the
// statement handles handed to the caller.
#include "odbc/odbc_database.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "odbc/statement_handle.h"
#include "util/bytes_address.h"

SQLCHAR* TextArgument(const Text& text)
{
    return TextLength(text) == 0 ? nullptr
                                 : reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

SQLINTEGER TextArgumentLength(const Text& text) { return static_cast<SQLINTEGER>(TextLength(text)); }

SQLHSTMT AllocateStatement(SQLHDBC connection)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
    if (rc == SQL_SUCCESS) {
        return statement;
    }
    if (rc == SQL_SUCCESS_WITH_INFO && statement != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
    return SQL_NULL_HSTMT;
}

namespace {

void SetCursorType(SQLHSTMT statement, std::optional<int32_t> cursorType)
{
    // Not examined: the statement runs with whatever cursor the driver grants.
    SQLSetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE,
                   reinterpret_cast<SQLPOINTER>(
                       static_cast<SQLLEN>(cursorType.value_or(SQL_CURSOR_KEYSET_DRIVEN))),
                   0);
}

// ODBC reads the value and the indicator at execution, not at binding.
SQLRETURN BindBytes(SQLHSTMT statement, int32_t number, const ByteArray& bytes, SQLLEN* indicator)
{
    const int count = BytesLength(bytes);
    *indicator = count;
    return SQLBindParameter(statement, static_cast<SQLUSMALLINT>(number), SQL_PARAM_INPUT,
                            SQL_C_BINARY, SQL_LONGVARBINARY, static_cast<SQLULEN>(count), 0,
                            const_cast<unsigned char*>(BytesDataAddressOrNull(bytes)),
                            static_cast<SQLLEN>(count), indicator);
}

// Length indicators of BindParameter bindings, which must outlive the call:
// one per statement and parameter number, until the statement is closed.
class BoundIndicators {
public:
    // Keeps the indicator of a binding that the driver accepted; the one it
    // replaces belonged to the previous binding of that number.
    void Keep(SQLHSTMT statement, int32_t number, std::unique_ptr<SQLLEN> indicator)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        indicators_[{Key(statement), number}] = std::move(indicator);
    }

    void Release(SQLHSTMT statement)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = indicators_.lower_bound({Key(statement), INT32_MIN});
        while (it != indicators_.end() && it->first.first == Key(statement)) {
            it = indicators_.erase(it);
        }
    }

private:
    static std::uintptr_t Key(SQLHSTMT statement) { return reinterpret_cast<std::uintptr_t>(statement); }

    std::mutex mutex_;
    std::map<std::pair<std::uintptr_t, int32_t>, std::unique_ptr<SQLLEN>> indicators_;
};

BoundIndicators& Indicators()
{
    static BoundIndicators indicators;
    return indicators;
}

}  // namespace

bool OdbcDatabase::Execute(const Text& sql, SQLLEN* rowCount)
{
    SQLHSTMT statement = AllocateStatement(connectionHandle);
    if (statement == SQL_NULL_HSTMT) {
        return false;
    }
    SQLRETURN rc = SQLExecDirect(statement, TextArgument(sql), TextArgumentLength(sql));
    if (rowCount != nullptr) {
        SQLRowCount(statement, rowCount);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return rc == SQL_SUCCESS;
}

bool OdbcDatabase::ExecuteWithParameters(const Text& sql, SQLLEN* rowCount,
                                         const std::optional<ByteArray>& parameter1,
                                         const std::optional<ByteArray>& parameter2,
                                         const std::optional<ByteArray>& parameter3,
                                         const std::optional<ByteArray>& parameter4,
                                         const std::optional<ByteArray>& parameter5)
{
    // Declared before the handle so that they outlive it on every way out.
    std::array<SQLLEN, 5> indicators{};
    SQLHSTMT statement = AllocateStatement(connectionHandle);
    if (statement == SQL_NULL_HSTMT) {
        return false;
    }
    if (SQLPrepare(statement, TextArgument(sql), SQL_NTS) != SQL_SUCCESS) {
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return false;
    }
    const std::optional<ByteArray>* parameters[] = {&parameter1, &parameter2, &parameter3,
                                                    &parameter4, &parameter5};
    for (int k = 0; k < 5 && parameters[k]->has_value(); ++k) {
        // A failed binding does not stop the chain; the execution decides.
        BindBytes(statement, k + 1, **parameters[k], &indicators[k]);
    }
    SQLRETURN rc = SQLExecute(statement);
    if (rowCount != nullptr) {
        SQLRowCount(statement, rowCount);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return rc == SQL_SUCCESS;
}

StatementHandle OdbcDatabase::OpenQuery(const Text& sql, std::optional<int32_t> cursorType)
{
    SQLHSTMT statement = AllocateStatement(connectionHandle);
    if (statement == SQL_NULL_HSTMT) {
        return SQL_NULL_HSTMT;
    }
    SetCursorType(statement, cursorType);
    if (SQLExecDirect(statement, TextArgument(sql), TextArgumentLength(sql)) != SQL_SUCCESS) {
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return SQL_NULL_HSTMT;
    }
    return statement;
}

StatementHandle OdbcDatabase::PrepareQuery(const Text& sql, std::optional<int32_t> cursorType)
{
    SQLHSTMT statement = AllocateStatement(connectionHandle);
    if (statement == SQL_NULL_HSTMT) {
        return SQL_NULL_HSTMT;
    }
    SetCursorType(statement, cursorType);
    if (SQLPrepare(statement, TextArgument(sql), SQL_NTS) != SQL_SUCCESS) {
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return SQL_NULL_HSTMT;
    }
    return statement;
}

bool OdbcDatabase::ExecutePrepared(StatementHandle statement)
{
    return SQLExecute(statement) == SQL_SUCCESS;
}

bool OdbcDatabase::BindParameter(StatementHandle statement, int32_t number, const ByteArray& bytes)
{
    // A number ODBC cannot take is refused here rather than wrapped into
    // another parameter's number.
    if (number < 0 || number > 0xFFFF) {
        return false;
    }
    // A fresh indicator each time: when the driver refuses the new binding,
    // the previous binding of this number still points at the old one.
    auto indicator = std::make_unique<SQLLEN>(0);
    SQLRETURN rc = BindBytes(statement, number, bytes, indicator.get());
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        Indicators().Keep(statement, number, std::move(indicator));
    }
    return rc == SQL_SUCCESS;
}

bool OdbcDatabase::CloseQuery(StatementHandle statement)
{
    SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_STMT, statement);
    // SQL_ERROR leaves the statement alive with its bindings; SQL_INVALID_HANDLE
    // means it is gone already (for instance with its connection).
    if (rc != SQL_ERROR) {
        Indicators().Release(statement);
    }
    return rc == SQL_SUCCESS;
}
