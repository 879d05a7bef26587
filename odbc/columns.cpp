// Column values of the current row, read with SQLGetData alone, and the row
// count of a table.
#include "odbc/odbc_database.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

#include "odbc/column_number.h"
#include "odbc/handles.h"
#include "odbc/results.h"
#include "util/bytes_address.h"

namespace {

constexpr SQLLEN kFirstTextBuffer = 255;
constexpr SQLLEN kFirstBytesBuffer = 10240;

// Text and bytes are read in pieces, each straight into the tail of the
// result: each further piece gets as much room as the length the driver
// reported, so it takes the rest of the value at once. A Piece type provides
// Extend(result, n), which adds n bytes of room, and Keep(result, start, n),
// which keeps of that room what TextLeft or BytesLeft would give.
template <typename Value, typename Piece>
Value ReadPieces(SQLHSTMT statement, int32_t column, SQLSMALLINT cType, SQLLEN firstLength)
{
    std::optional<SQLUSMALLINT> number = OdbcColumnNumber(column);
    if (statement == SQL_NULL_HSTMT || !number) {
        return Value();
    }
    SQLLEN length = firstLength;
    Value result;
    // A driver may report a length no memory can hold; that read fails like
    // any other instead of ending the process.
    try {
        for (;;) {
            // A piece that no buffer of ours can hold.
            if (length > INT_MAX) {
                return Value();
            }
            const size_t start = result.size();
            Piece::Extend(result, static_cast<int>(length));
            SQLRETURN rc = SQLGetData(statement, *number, cType, Piece::Address(result, start), length, &length);
            // A NULL value has no pieces; earlier pieces go with a failed call.
            if (Failed(rc) || length == SQL_NULL_DATA) {
                return Value();
            }
            if (rc == SQL_NO_DATA) {
                // The value was delivered in full before; the room is untouched.
                result.resize(start);
                return result;
            }
            Piece::Keep(result, start, length);
            if (rc != SQL_SUCCESS_WITH_INFO) {
                return result;
            }
            if (length < 1) {
                return Value();  // SQL_NO_TOTAL: no length for the next piece
            }
        }
    } catch (const std::bad_alloc&) {
        return Value();
    }
}

size_t LeftCount(size_t size, SQLLEN n) { return n < 1 ? 0 : std::min(size, static_cast<size_t>(n)); }

struct TextPiece {
    // Blanks, as MakeSpaces gives them.
    static void Extend(Text& result, int n) { result.resize(result.size() + static_cast<size_t>(n), ' '); }
    static SQLPOINTER Address(Text& result, size_t start) { return result.data() + start; }
    // At most n bytes, up to the zero byte that the driver wrote.
    static void Keep(Text& result, size_t start, SQLLEN n)
    {
        const char* piece = result.data() + start;
        const size_t count = LeftCount(result.size() - start, n);
        const void* zero = std::memchr(piece, 0, count);
        result.resize(start + (zero ? static_cast<size_t>(static_cast<const char*>(zero) - piece) : count));
    }
};

struct BytesPiece {
    // Zero bytes, as MakeZeroBytes gives them.
    static void Extend(ByteArray& result, int n) { result.resize(result.size() + static_cast<size_t>(n), 0); }
    static SQLPOINTER Address(ByteArray& result, size_t start) { return BytesDataAddress(result) + start; }
    static void Keep(ByteArray& result, size_t start, SQLLEN n)
    {
        result.resize(start + LeftCount(result.size() - start, n));
    }
};

// One call into a zeroed variable.
template <typename Number>
Number ReadNumberColumn(SQLHSTMT statement, int32_t column, SQLSMALLINT cType)
{
    Number value = 0;
    std::optional<SQLUSMALLINT> number = OdbcColumnNumber(column);
    if (!number) {
        return value;
    }
    SQLLEN indicator = 0;
    // Not examined: a NULL value or a failed call leaves the value 0.
    NotExamined(SQLGetData(statement, *number, cType, &value, static_cast<SQLLEN>(sizeof(Number)), &indicator));
    return value;
}

static_assert(sizeof(int32_t) == 4 && sizeof(float) == 4 && sizeof(double) == 8,
              "SQL_C_LONG, SQL_C_FLOAT and SQL_C_DOUBLE widths");

}  // namespace

Text OdbcDatabase::GetTextByName(StatementHandle statement, const Text& name)
{
    const int32_t index = FindColumn(statement, name);
    return index == -1 ? Text() : GetText(statement, index);
}

ByteArray OdbcDatabase::GetBytesByName(StatementHandle statement, const Text& name)
{
    const int32_t index = FindColumn(statement, name);
    return index == -1 ? ByteArray() : GetBytes(statement, index);
}

int32_t OdbcDatabase::GetIntByName(StatementHandle statement, const Text& name)
{
    const int32_t index = FindColumn(statement, name);
    return index == -1 ? 0 : ReadNumberColumn<int32_t>(statement, index, SQL_C_LONG);
}

float OdbcDatabase::GetFloatByName(StatementHandle statement, const Text& name)
{
    const int32_t index = FindColumn(statement, name);
    return index == -1 ? 0.0f : ReadNumberColumn<float>(statement, index, SQL_C_FLOAT);
}

double OdbcDatabase::GetDoubleByName(StatementHandle statement, const Text& name)
{
    const int32_t index = FindColumn(statement, name);
    return index == -1 ? 0.0 : ReadNumberColumn<double>(statement, index, SQL_C_DOUBLE);
}

Text OdbcDatabase::GetText(StatementHandle statement, int32_t column)
{
    // The first call delivers at most 254 bytes and the terminator.
    return ReadPieces<Text, TextPiece>(statement, column, SQL_C_CHAR, kFirstTextBuffer);
}

ByteArray OdbcDatabase::GetBytes(StatementHandle statement, int32_t column)
{
    return ReadPieces<ByteArray, BytesPiece>(statement, column, SQL_C_BINARY, kFirstBytesBuffer);
}

int32_t OdbcDatabase::GetInt(StatementHandle statement, int32_t column)
{
    return statement == SQL_NULL_HSTMT ? 0 : ReadNumberColumn<int32_t>(statement, column, SQL_C_LONG);
}

float OdbcDatabase::GetFloat(StatementHandle statement, int32_t column)
{
    return statement == SQL_NULL_HSTMT ? 0.0f : ReadNumberColumn<float>(statement, column, SQL_C_FLOAT);
}

double OdbcDatabase::GetDouble(StatementHandle statement, int32_t column)
{
    return statement == SQL_NULL_HSTMT ? 0.0 : ReadNumberColumn<double>(statement, column, SQL_C_DOUBLE);
}

int32_t OdbcDatabase::CountRows(const Text& table, const std::optional<Text>& condition)
{
    // The caller writes the WHERE keyword into the condition itself.
    const Text query = "select count(1) from " + table + " " + condition.value_or(Text());
    ScopedStatement statement = ScopedStatement::Adopt(OpenQuery(query, SQL_CURSOR_FORWARD_ONLY));
    // Not examined: a failed query leaves the handle 0, which ODBC refuses
    // harmlessly, and without a row GetInt reads nothing and gives 0.
    NotExamined(FetchNext(statement.Get()));
    return GetInt(statement.Get(), 0);
}
