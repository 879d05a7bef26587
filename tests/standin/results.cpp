// Cursor movement and column values.
#include "standin.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace standin;

namespace {

// Both codes mean that the call did its work. SQL_NO_DATA does not count, so a scripted
// SQL_NO_DATA keeps the cursor in place in Fetch and leaves the value unread in SQLGetData.
bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Gives the script for the call with this number, which the callers count from 1, or null when the
// scenario has none for it. The pointer leads into the map, so it holds as long as the scenario
// does.
const Answer* Scripted(const std::map<int, Answer>& calls, int number)
{
    auto it = calls.find(number);
    return it == calls.end() ? nullptr : &it->second;
}

// The row a fetch moves to: 0 stands before the first row, rows+1 after the last.
long Target(SQLSMALLINT orientation, SQLLEN offset, long position, long rows)
{
    // Brings a relative move into 0 to rows+1: with 5 rows, row -2 becomes 0, row 9 becomes 6 and
    // row 3 stays 3.
    auto clamp = [rows](long row) { return row < 1 ? 0 : row > rows ? rows + 1 : row; };
    switch (orientation) {
    case SQL_FETCH_NEXT:
        // From the last row on, the cursor rests at rows+1 however often it is moved. With no rows
        // the first fetch goes from 0 to 1, which is rows+1 and so no row.
        return position >= rows ? rows + 1 : position + 1;
    case SQL_FETCH_PRIOR:
        // From rows+1 this steps back onto the last row; from row 1 it gives 0, and at 0 it stays.
        return position - 1 < 1 ? 0 : position - 1;
    case SQL_FETCH_FIRST:
        return rows == 0 ? 0 : 1;
    case SQL_FETCH_LAST:
        return rows == 0 ? 0 : rows;
    case SQL_FETCH_ABSOLUTE:
        if (offset == 0) return 0;
        if (offset > 0) return offset > rows ? rows + 1 : static_cast<long>(offset);
        // A negative offset counts back from the end: with 5 rows, -1 gives row 5, -5 gives row 1
        // and -6 gives 0.
        return rows + offset + 1 < 1 ? 0 : rows + static_cast<long>(offset) + 1;
    case SQL_FETCH_RELATIVE:
        return clamp(position + static_cast<long>(offset));
    default:
        return position;
    }
}

// Does the work of SQLFetch and SQLFetchScroll: checks the state and the orientation, works out
// the target row, lets the scenario change the outcome, then moves the cursor and reports through
// the pointers the application set.
SQLRETURN Fetch(Stmt& stmt, Call& call, SQLSMALLINT orientation, SQLLEN offset)
{
    if (LinkDown(stmt, call)) return call.Return(SQL_ERROR);
    if (!stmt.result) {
        // A statement that ran without giving a result set has no cursor; one that did not run at
        // all was called out of order.
        if (stmt.executed)
            call.Post("24000", 0, "[standin]Invalid cursor state");
        else
            call.Post("HY010", 0, "[standin]Function sequence error");
        return call.Return(SQL_ERROR);
    }
    // Counted before the orientation is checked, so a fetch refused below still uses up a number
    // of the scenario's fetch_calls, while one refused above does not.
    int number = ++stmt.fetchCalls;
    call["call"] = number;
    bool scrollable = stmt.attrs[SQL_ATTR_CURSOR_TYPE] != SQL_CURSOR_FORWARD_ONLY;
    // SQL_FETCH_BOOKMARK is greater than SQL_FETCH_RELATIVE, so the range test below would report
    // it as HY106 if this test did not come first.
    if (orientation == SQL_FETCH_BOOKMARK) {
        call.Post("HYC00", 0, "[standin]Optional feature not implemented");
        return call.Return(SQL_ERROR);
    }
    // Relies on the ODBC values from SQL_FETCH_NEXT to SQL_FETCH_RELATIVE being consecutive, 1 to
    // 6. A forward-only cursor takes SQL_FETCH_NEXT alone.
    if (orientation < SQL_FETCH_NEXT || orientation > SQL_FETCH_RELATIVE ||
        (!scrollable && orientation != SQL_FETCH_NEXT)) {
        call.Post("HY106", 0, "[standin]Fetch type out of range");
        return call.Return(SQL_ERROR);
    }
    long rows = static_cast<long>(stmt.result->rows.size());
    long target = Target(orientation, offset, stmt.position, rows);
    bool onRow = target >= 1 && target <= rows;
    SQLRETURN rc = onRow ? SQL_SUCCESS : SQL_NO_DATA;
    bool move = true;
    // An answer without a return code adds its wait and diagnostics to the natural outcome. One
    // with a code replaces the outcome, and a code that is no success also holds the cursor still.
    if (const Answer* answer = stmt.script ? Scripted(stmt.script->fetchCalls, number) : nullptr) {
        call.Wait(*answer);
        call.PostAll(answer->diagnostics);
        if (answer->rc) {
            rc = *answer->rc;
            move = Succeeded(rc);
        }
    }
    // The read offsets and the last column belong to the row being left. A fetch that does not
    // move keeps them, so a value read in part can be continued.
    if (move) {
        stmt.position = target;
        stmt.reads.clear();
        stmt.lastColumn = 0;
    }
    UpdateHold(stmt);
    // Worked out again from the real position, because a scripted failure may have left the cursor
    // somewhere other than at the target.
    onRow = stmt.position >= 1 && stmt.position <= rows;
    // The attribute holds an address as an integer, and zero means that none was set. A fetch that
    // did not move reports 0 rows even if the cursor still stands on one.
    if (auto* fetched = reinterpret_cast<SQLULEN*>(stmt.attrs[SQL_ATTR_ROWS_FETCHED_PTR]))
        *fetched = move && onRow ? 1 : 0;
    if (auto* status = reinterpret_cast<SQLUSMALLINT*>(stmt.attrs[SQL_ATTR_ROW_STATUS_PTR]))
        *status = move && onRow ? SQL_ROW_SUCCESS : SQL_ROW_NOROW;
    call.out()["row"] = stmt.position;
    call.out()["rows"] = rows;
    return call.Return(rc);
}

bool IsBinaryType(SQLSMALLINT type) { return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY; }

// Takes the shortest text that reads back as the same double: 0.1 gives "0.1" at precision 1,
// where 17 digits would give 0.10000000000000001. 17 digits are enough for every finite double.
// NaN equals nothing, so the loop runs out and the last text stands.
std::string FormatDouble(double d)
{
    char text[64];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, d);
        if (std::strtod(text, nullptr) == d) break;
    }
    return text;
}

// Copies the value's bytes in the machine's own order. The casts at the calls therefore fix the
// length: an int16_t gives 2 bytes.
template <typename T>
std::string Raw(T value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// The bytes a value gives as SQL_C_CHAR.
std::string CharData(const Cell& cell, const Column& column)
{
    switch (cell.kind) {
    case Cell::Kind::Int:
        return std::to_string(cell.i);
    case Cell::Kind::Float:
        return FormatDouble(cell.d);
    case Cell::Kind::Bytes:
        // A binary value reads as upper-case hex digits.
        return IsBinaryType(column.type) ? Hex(cell.bytes.data(), cell.bytes.size(), true) : cell.bytes;
    default:
        return "";
    }
}

// The bytes a value gives as SQL_C_BINARY: numbers in their native form.
std::string BinaryData(const Cell& cell, const Column& column)
{
    switch (cell.kind) {
    // The column's type sets the width, not the size of the number: 7 gives 4 bytes in an
    // SQL_INTEGER column and 8 in an SQL_BIGINT one. Types without a case here give the number's
    // text, the single byte "7".
    case Cell::Kind::Int:
        switch (column.type) {
        case SQL_TINYINT:
        case SQL_BIT:
            return Raw(static_cast<int8_t>(cell.i));
        case SQL_SMALLINT:
            return Raw(static_cast<int16_t>(cell.i));
        case SQL_INTEGER:
            return Raw(static_cast<int32_t>(cell.i));
        case SQL_BIGINT:
            return Raw(static_cast<int64_t>(cell.i));
        case SQL_REAL:
            return Raw(static_cast<float>(cell.i));
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return Raw(static_cast<double>(cell.i));
        default:
            return CharData(cell, column);
        }
    case Cell::Kind::Float:
        switch (column.type) {
        case SQL_REAL:
            return Raw(static_cast<float>(cell.d));
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return Raw(cell.d);
        default:
            return CharData(cell, column);
        }
    case Cell::Kind::Bytes:
        return cell.bytes;
    default:
        return "";
    }
}

// isInt tells which of i and d holds the number. Integers have their own field because a double
// cannot hold each 64-bit value: 9007199254740993 would become 9007199254740992.
struct Number {
    bool isInt = true;
    int64_t i = 0;
    double d = 0;
};

// A value as a number; false when its text is none.
bool ToNumber(const Cell& cell, Number& number)
{
    if (cell.kind == Cell::Kind::Int) {
        number.i = cell.i;
        return true;
    }
    if (cell.kind == Cell::Kind::Float) {
        number.isInt = false;
        number.d = cell.d;
        return true;
    }
    std::string text = cell.bytes;
    size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    if (first == std::string::npos) return false;
    text = text.substr(first, last - first + 1);
    // strtoll and strtod stop at a zero byte, so without this test "12", a zero byte and "x" would
    // pass as 12.
    if (text.find('\0') != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    long long i = std::strtoll(text.c_str(), &end, 10);
    // An integer too large for 64 bits is read to its end but sets errno, so it goes on to strtod
    // and becomes a double. "1.5" gets there too, because strtoll stops at the point.
    if (*end == '\0' && errno == 0) {
        number.i = i;
        return true;
    }
    double d = std::strtod(text.c_str(), &end);
    if (*end != '\0') return false;
    number.isInt = false;
    number.d = d;
    return true;
}

// On an error the bytes stay empty; SQLGetData posts the diagnostics first and copies the bytes
// only after a success.
struct Conversion {
    SQLRETURN rc = SQL_SUCCESS;
    std::vector<Diag> diags;
    std::string bytes;  // what goes into the target
};

// Converts a number into an integer C type of the given range.
Conversion ToInteger(const Number& number, long double low, long double high, size_t size, bool isSigned)
{
    Conversion c;
    long double value = number.isInt ? static_cast<long double>(number.i) : static_cast<long double>(number.d);
    // NaN compares false with both bounds and would slip through the range test, so a value just
    // above the range takes its place.
    if (!number.isInt && std::isnan(number.d)) value = high + 1;
    long double whole = std::trunc(value);
    // The range applies after truncation: for an unsigned byte 255.9 gives 255 with the 01S07
    // warning, while 256 is an error.
    if (whole < low || whole > high) {
        c.rc = SQL_ERROR;
        c.diags.push_back({"22003", 0, "[standin]Numeric value out of range"});
        return c;
    }
    if (whole != value) {
        c.rc = SQL_SUCCESS_WITH_INFO;
        c.diags.push_back({"01S07", 0, "[standin]Fractional truncation"});
    }
    // An integer is taken straight from number.i and does not pass through floating point. The
    // first size bytes are its low-order ones: -2 in 2 bytes is FE FF.
    if (isSigned) {
        auto v = number.isInt ? number.i : static_cast<int64_t>(whole);
        c.bytes = std::string(reinterpret_cast<const char*>(&v), size);  // little-endian
    } else {
        auto v = number.isInt ? static_cast<uint64_t>(number.i) : static_cast<uint64_t>(whole);
        c.bytes = std::string(reinterpret_cast<const char*>(&v), size);
    }
    return c;
}

Conversion ToFixed(SQLSMALLINT cType, const Cell& cell)
{
    Conversion c;
    Number number;
    if (!ToNumber(cell, number)) {
        c.rc = SQL_ERROR;
        c.diags.push_back({"22018", 0, "[standin]Invalid character value for cast"});
        return c;
    }
    switch (cType) {
    case SQL_C_LONG:
    case SQL_C_SLONG:
        return ToInteger(number, INT32_MIN, INT32_MAX, 4, true);
    case SQL_C_ULONG:
        return ToInteger(number, 0, UINT32_MAX, 4, false);
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
        return ToInteger(number, INT16_MIN, INT16_MAX, 2, true);
    case SQL_C_USHORT:
        return ToInteger(number, 0, UINT16_MAX, 2, false);
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
        return ToInteger(number, INT8_MIN, INT8_MAX, 1, true);
    case SQL_C_UTINYINT:
        return ToInteger(number, 0, UINT8_MAX, 1, false);
    case SQL_C_BIT:
        return ToInteger(number, 0, 1, 1, false);
    case SQL_C_SBIGINT:
        return ToInteger(number, static_cast<long double>(INT64_MIN), static_cast<long double>(INT64_MAX), 8, true);
    case SQL_C_UBIGINT:
        return ToInteger(number, 0, static_cast<long double>(UINT64_MAX), 8, false);
    case SQL_C_FLOAT: {
        double d = number.isInt ? static_cast<double>(number.i) : number.d;
        // Infinity and NaN exist as floats and pass through; a finite value beyond FLT_MAX is out
        // of range.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) {
            c.rc = SQL_ERROR;
            c.diags.push_back({"22003", 0, "[standin]Numeric value out of range"});
            return c;
        }
        c.bytes = Raw(static_cast<float>(d));
        return c;
    }
    case SQL_C_DOUBLE:
        c.bytes = Raw(number.isInt ? static_cast<double>(number.i) : number.d);
        return c;
    default:
        c.rc = SQL_ERROR;
        c.diags.push_back({"07006", 0, "[standin]Restricted data type attribute violation"});
        return c;
    }
}

// Gives the type that SQL_C_DEFAULT stands for. Types without a case read as text. SQL_TINYINT
// reads unsigned, so 200 fits and -1 is out of range.
SQLSMALLINT DefaultCType(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return SQL_C_BINARY;
    case SQL_INTEGER:
        return SQL_C_SLONG;
    case SQL_SMALLINT:
        return SQL_C_SSHORT;
    case SQL_TINYINT:
        return SQL_C_UTINYINT;
    case SQL_BIGINT:
        return SQL_C_SBIGINT;
    case SQL_BIT:
        return SQL_C_BIT;
    case SQL_REAL:
        return SQL_C_FLOAT;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return SQL_C_DOUBLE;
    default:
        return SQL_C_CHAR;
    }
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT StatementHandle, SQLSMALLINT FetchOrientation, SQLLEN FetchOffset)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLFetchScroll", stmt);
    call["orientation"] = FetchOrientation;
    call["offset"] = static_cast<int64_t>(FetchOffset);
    return Fetch(*stmt, call, FetchOrientation, FetchOffset);
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLFetch", stmt);
    // Runs the same code as a scroll to the next row, so both functions share one position and one
    // call count.
    return Fetch(*stmt, call, SQL_FETCH_NEXT, 0);
}

// Delivers one column of the current row, over several calls when the buffer is small. Calls
// refused before the column's count goes up do not use up a number of the cell's scripted calls.
SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                             SQLPOINTER TargetValuePtr, SQLLEN BufferLength, SQLLEN* StrLen_or_IndPtr)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLGetData", stmt);
    call["column"] = ColumnNumber;
    call["c_type"] = TargetType;
    call["buffer_length"] = static_cast<int64_t>(BufferLength);
    call["target_null"] = TargetValuePtr == nullptr;
    call["indicator_null"] = StrLen_or_IndPtr == nullptr;

    auto fail = [&](const char* state, const char* message) {
        call.Post(state, 0, std::string("[standin]") + message);
        return call.Return(SQL_ERROR);
    };
    if (LinkDown(*stmt, call)) return call.Return(SQL_ERROR);
    if (!stmt->result) {
        return stmt->executed ? fail("24000", "Invalid cursor state") : fail("HY010", "Function sequence error");
    }
    const ResultSet& result = *stmt->result;
    // The cursor may rest at 0 or rows+1, where there is no row to index.
    if (stmt->position < 1 || stmt->position > static_cast<long>(result.rows.size()))
        return fail("24000", "Invalid cursor state");
    if (ColumnNumber < 1 || ColumnNumber > result.columns.size()) return fail("07009", "Invalid descriptor index");
    // SQL Server's drivers read a row's columns off the stream in order: a
    // column before the last one read is gone.
    if (!stmt->scenario->getdataAnyOrder && ColumnNumber < stmt->lastColumn)
        return fail("07009", "Invalid descriptor index");
    if (BufferLength < 0) return fail("HY090", "Invalid string or buffer length");
    // The order test above uses less-than, so the same column may be read again for its next part:
    // after column 3, column 3 passes and column 2 does not.
    stmt->lastColumn = ColumnNumber;

    const Column& column = result.columns[ColumnNumber - 1];
    const Cell& cell = result.rows[stmt->position - 1][ColumnNumber - 1];
    // The first read of a column creates its entry. Fetch clears the map when the cursor moves, so
    // offset, count and done belong to the current row.
    ColumnRead& read = stmt->reads[ColumnNumber];
    int number = ++read.calls;
    call["call"] = number;

    const Answer* scripted = Scripted(cell.calls, number);
    if (scripted) {
        call.Wait(*scripted);
        call.PostAll(scripted->diagnostics);
        // A scripted failure delivers nothing and leaves the value unread.
        if (scripted->rc && !Succeeded(*scripted->rc)) return call.Return(*scripted->rc);
    }
    // A scripted success does not stop the normal work but replaces the code returned at its end.
    // A scripted SQL_SUCCESS on a truncated value still posts 01004.
    auto finish = [&](SQLRETURN natural) { return call.Return(scripted && scripted->rc ? *scripted->rc : natural); };

    // Tells a caller reading in parts that the value is finished. An empty value still gives one
    // successful read, since done is set by that read.
    if (read.done) return finish(SQL_NO_DATA);
    if (cell.kind == Cell::Kind::Null) {
        // The value stays unread here, so the column can be read again with an indicator.
        if (StrLen_or_IndPtr == nullptr) return fail("22002", "Indicator variable required but not supplied");
        *StrLen_or_IndPtr = SQL_NULL_DATA;
        read.done = true;
        call.out()["indicator"] = SQL_NULL_DATA;
        return finish(SQL_SUCCESS);
    }
    SQLSMALLINT cType = TargetType == SQL_C_DEFAULT ? DefaultCType(column.type) : TargetType;
    if (TargetValuePtr == nullptr) return fail("HY009", "Invalid use of null pointer");

    if (cType == SQL_C_CHAR || cType == SQL_C_BINARY) {
        bool isChar = cType == SQL_C_CHAR;
        std::string data = isChar ? CharData(cell, column) : BinaryData(cell, column);
        size_t remaining = data.size() - read.offset;
        // Text keeps one byte for the terminator. "abcdef" with a 4-byte buffer gives "abc",
        // indicator 6 and 01004, then "def", indicator 3 and success, then SQL_NO_DATA.
        size_t room =
            isChar ? (BufferLength > 0 ? static_cast<size_t>(BufferLength) - 1 : 0) : static_cast<size_t>(BufferLength);
        size_t n = remaining < room ? remaining : room;
        std::memcpy(TargetValuePtr, data.data() + read.offset, n);
        // A buffer of length 0 has no place even for the terminator; nothing is written, but the
        // indicator is still set.
        if (isChar && BufferLength > 0) static_cast<char*>(TargetValuePtr)[n] = 0;
        bool more = remaining > room;
        bool noTotal = cell.noTotal.value_or(column.noTotal);
        // SQL_NO_TOTAL is given only while data is left over; the last part reports its real
        // length. The cell's setting goes before the column's.
        SQLLEN indicator = more && noTotal ? SQL_NO_TOTAL : static_cast<SQLLEN>(remaining);
        if (StrLen_or_IndPtr) *StrLen_or_IndPtr = indicator;
        read.offset += n;
        read.done = !more;
        call.out()["indicator"] = static_cast<int64_t>(indicator);
        call.out()["written"] = n;
        if (more) call.Post("01004", 0, "[standin]String data, right truncated");
        return finish(more ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
    }

    Conversion c = ToFixed(cType, cell);
    call.PostAll(c.diags);
    if (!Succeeded(c.rc)) return call.Return(c.rc);
    // Fixed-size values are delivered whole and BufferLength is not consulted, so the target must
    // be as large as its C type.
    std::memcpy(TargetValuePtr, c.bytes.data(), c.bytes.size());
    if (StrLen_or_IndPtr) *StrLen_or_IndPtr = static_cast<SQLLEN>(c.bytes.size());
    read.done = true;
    call.out()["indicator"] = c.bytes.size();
    call.out()["written"] = c.bytes.size();
    return finish(c.rc);
}

}  // extern "C"
