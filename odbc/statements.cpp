// Statement execution: direct, prepared with byte-array parameters, and the
// statement handles handed to the caller.
#include "odbc/odbc_database.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "odbc/handles.h"
#include "odbc/results.h"
#include "util/bytes_address.h"

namespace {

void SetCursorType(SQLHSTMT statement, std::optional<int32_t> cursorType)
{
    // Not examined: the statement runs with whatever cursor the driver grants.
    NotExamined(SQLSetStmtAttr(
        statement, SQL_ATTR_CURSOR_TYPE,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(cursorType.value_or(SQL_CURSOR_KEYSET_DRIVEN))), 0));
}

// ODBC reads the value and the indicator at execution, not at binding.
SQLRETURN BindBytes(SQLHSTMT statement, int32_t number, const ByteArray& bytes, SQLLEN* indicator)
{
    const int count = BytesLength(bytes);
    *indicator = count;
    return SQLBindParameter(statement, static_cast<SQLUSMALLINT>(number), SQL_PARAM_INPUT, SQL_C_BINARY,
                            SQL_LONGVARBINARY, static_cast<SQLULEN>(count), 0,
                            const_cast<unsigned char*>(BytesDataAddressOrNull(bytes)), static_cast<SQLLEN>(count),
                            indicator);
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

// Not examined: the count comes with the statement's result, which alone
// answers the call.
void ReadRowCount(SQLHSTMT statement, SQLLEN* rowCount)
{
    if (rowCount != nullptr) {
        NotExamined(SQLRowCount(statement, rowCount));
    }
}

}  // namespace

bool OdbcDatabase::Execute(const Text& sql, SQLLEN* rowCount)
{
    ScopedStatement statement(connectionHandle);
    if (!statement) {
        return false;
    }
    const SQLRETURN rc = SQLExecDirect(statement.Get(), TextArgument(sql), TextArgumentLength(sql));
    ReadRowCount(statement.Get(), rowCount);
    return Succeeded(rc);
}

bool OdbcDatabase::ExecuteWithParameters(const Text& sql, SQLLEN* rowCount, const std::optional<ByteArray>& parameter1,
                                         const std::optional<ByteArray>& parameter2,
                                         const std::optional<ByteArray>& parameter3,
                                         const std::optional<ByteArray>& parameter4,
                                         const std::optional<ByteArray>& parameter5)
{
    // Declared before the statement so that they outlive it on every way out.
    std::array<SQLLEN, 5> indicators{};
    ScopedStatement statement(connectionHandle);
    if (!statement) {
        return false;
    }
    if (!Succeeded(SQLPrepare(statement.Get(), TextArgument(sql), SQL_NTS))) {
        return false;
    }
    const std::optional<ByteArray>* parameters[] = {&parameter1, &parameter2, &parameter3, &parameter4, &parameter5};
    for (int k = 0; k < 5 && parameters[k]->has_value(); ++k) {
        // Not examined: a failed binding does not stop the chain; the
        // execution decides.
        NotExamined(BindBytes(statement.Get(), k + 1, **parameters[k], &indicators[k]));
    }
    const SQLRETURN rc = SQLExecute(statement.Get());
    ReadRowCount(statement.Get(), rowCount);
    return Succeeded(rc);
}

StatementHandle OdbcDatabase::OpenQuery(const Text& sql, std::optional<int32_t> cursorType)
{
    // Undone unless the query runs: the caller gets a statement or nothing.
    ScopedStatement statement(connectionHandle);
    if (!statement) {
        return SQL_NULL_HSTMT;
    }
    SetCursorType(statement.Get(), cursorType);
    if (!Succeeded(SQLExecDirect(statement.Get(), TextArgument(sql), TextArgumentLength(sql)))) {
        return SQL_NULL_HSTMT;
    }
    return statement.Release();
}

StatementHandle OdbcDatabase::PrepareQuery(const Text& sql, std::optional<int32_t> cursorType)
{
    ScopedStatement statement(connectionHandle);
    if (!statement) {
        return SQL_NULL_HSTMT;
    }
    SetCursorType(statement.Get(), cursorType);
    if (!Succeeded(SQLPrepare(statement.Get(), TextArgument(sql), SQL_NTS))) {
        return SQL_NULL_HSTMT;
    }
    return statement.Release();
}

bool OdbcDatabase::ExecutePrepared(StatementHandle statement) { return Succeeded(SQLExecute(statement)); }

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
    const SQLRETURN rc = BindBytes(statement, number, bytes, indicator.get());
    // A binding taken with a warning points at the indicator all the same.
    if (SucceededOrInfo(rc)) {
        Indicators().Keep(statement, number, std::move(indicator));
    }
    return Succeeded(rc);
}

bool OdbcDatabase::CloseQuery(StatementHandle statement)
{
    const SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_STMT, statement);
    // SQL_ERROR leaves the statement alive with its bindings; SQL_INVALID_HANDLE
    // means it is gone already (for instance with its connection).
    if (rc != SQL_ERROR) {
        Indicators().Release(statement);
    }
    return Succeeded(rc);
}
