// Cursor movement and column description.
#include "odbc/odbc_database.h"

#include <cstring>

#include "odbc/column_number.h"
#include "odbc/results.h"

namespace {

// The end of the rows arrives as SQL_NO_DATA, which Succeeded turns into the same false as an
// error, so a loop over FetchNext stops in both cases. Of the orientations used here, only
// SQL_FETCH_ABSOLUTE reads the offset.
bool Fetch(SQLHSTMT statement, SQLSMALLINT orientation, int32_t offset)
{
    return Succeeded(SQLFetchScroll(statement, orientation, static_cast<SQLLEN>(offset)));
}

// The fields mean something only after DescribeColumn has returned true.
struct ColumnDescription {
    SQLSMALLINT dataType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT nullable = 0;
};

// Describes a column without asking for its name; false when the call fails.
bool DescribeColumn(SQLHSTMT statement, int32_t column, ColumnDescription& description)
{
    std::optional<SQLUSMALLINT> number = OdbcColumnNumber(column);
    if (!number) {
        return false;
    }
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT decimalDigits = 0;
    // No name buffer is passed, so the answer does not depend on a name fitting one, as it does in
    // GetColumnName.
    return Succeeded(SQLDescribeCol(statement, *number, nullptr, 0, &nameLength, &description.dataType,
                                    &description.columnSize, &decimalDigits, &description.nullable));
}

}  // namespace

bool OdbcDatabase::FetchNext(StatementHandle statement) { return Fetch(statement, SQL_FETCH_NEXT, 0); }

bool OdbcDatabase::FetchPrior(StatementHandle statement) { return Fetch(statement, SQL_FETCH_PRIOR, 0); }

bool OdbcDatabase::FetchFirst(StatementHandle statement) { return Fetch(statement, SQL_FETCH_FIRST, 0); }

bool OdbcDatabase::FetchLast(StatementHandle statement) { return Fetch(statement, SQL_FETCH_LAST, 0); }

// Rows count from 1, unlike columns. A negative row counts from the end of the result set, so -1
// is the last row; row 0 lies before the first row and gives false.
bool OdbcDatabase::FetchAbsolute(StatementHandle statement, int32_t row)
{
    return Fetch(statement, SQL_FETCH_ABSOLUTE, row);
}

// Compares byte for byte, so case matters, and the first match wins: with columns id, name, id the
// text "id" gives 0. The result is -1 when no name matches or the count is 0.
int32_t OdbcDatabase::FindColumn(StatementHandle statement, const Text& name)
{
    // Nothing cached: every call counts and describes the columns afresh.
    const int32_t count = GetColumnCount(statement);
    for (int32_t index = 0; index < count; ++index) {
        if (std::strcmp(GetColumnName(statement, index).c_str(), name.c_str()) == 0) {
            return index;
        }
    }
    return -1;
}

Text OdbcDatabase::GetColumnName(StatementHandle statement, int32_t column)
{
    std::optional<SQLUSMALLINT> number = OdbcColumnNumber(column);
    if (!number) {
        return Text();
    }
    // The 255 bytes include the closing zero, so the longest name that can be returned has 254.
    Text buffer = MakeSpaces(255);
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT dataType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimalDigits = 0;
    SQLSMALLINT nullable = 0;
    // A name that does not fit comes back truncated with SQL_SUCCESS_WITH_INFO,
    // and a truncated name is no name.
    if (!Succeeded(SQLDescribeCol(statement, *number, reinterpret_cast<SQLCHAR*>(buffer.data()), 255, &nameLength,
                                  &dataType, &columnSize, &decimalDigits, &nullable))) {
        return Text();
    }
    // Copies up to the zero byte and so drops the padding behind it.
    return Text(buffer.c_str());
}

int32_t OdbcDatabase::GetColumnCount(StatementHandle statement)
{
    SQLSMALLINT count = 0;
    // Not examined: a failed call leaves the count 0.
    NotExamined(SQLNumResultCols(statement, &count));
    return count;
}

int32_t OdbcDatabase::GetColumnType(StatementHandle statement, int32_t column)
{
    ColumnDescription description;
    // 0 is also the value of SQL_UNKNOWN_TYPE, so a caller cannot tell the two cases apart.
    return DescribeColumn(statement, column, description) ? description.dataType : 0;
}

// A size of 4294967295, which would turn into -1, comes back as 2147483647.
int32_t OdbcDatabase::GetColumnSize(StatementHandle statement, int32_t column)
{
    ColumnDescription description;
    if (!DescribeColumn(statement, column, description)) {
        return 0;
    }
    // Sizes beyond 32 bits would otherwise wrap into negative numbers.
    return description.columnSize > static_cast<SQLULEN>(INT32_MAX) ? INT32_MAX
                                                                    : static_cast<int32_t>(description.columnSize);
}

bool OdbcDatabase::IsColumnNullable(StatementHandle statement, int32_t column)
{
    ColumnDescription description;
    // SQL_NULLABLE_UNKNOWN counts as nullable.
    return DescribeColumn(statement, column, description) && description.nullable != SQL_NO_NULLS;
}
