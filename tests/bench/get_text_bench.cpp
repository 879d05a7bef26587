// GetText on a 1 MB text value against a bare SQLGetData loop on the same
// driver (SQLite3), round by round. Both read with the same two calls: 255
// bytes, then a buffer as long as the reported rest.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "odbc/odbc_database.h"
#include "tests/bench/figures.h"

namespace {

constexpr size_t kValueBytes = 1 << 20;

// Every read needs a fresh row: a value can be read once per row.
StatementHandle OpenValue(OdbcDatabase& db)
{
    StatementHandle statement = db.OpenQuery("select s from t", SQL_CURSOR_FORWARD_ONLY);
    if (statement != SQL_NULL_HSTMT && !db.FetchNext(statement)) {
        db.CloseQuery(statement);
        return SQL_NULL_HSTMT;
    }
    return statement;
}

// What a caller who wanted the text as fast as possible would write.
size_t BareRead(SQLHSTMT statement, std::string& result)
{
    char first[255];
    SQLLEN length = 0;
    SQLRETURN rc = SQLGetData(statement, 1, SQL_C_CHAR, first, sizeof first, &length);
    result.assign(first, std::strlen(first));
    while (rc == SQL_SUCCESS_WITH_INFO && length > 0) {
        const size_t done = result.size();
        result.resize(done + static_cast<size_t>(length));
        rc = SQLGetData(statement, 1, SQL_C_CHAR, &result[done], length, &length);
        result.resize(done + std::strlen(result.c_str() + done));
    }
    return result.size();
}

// Seconds of one read, or a negative value when the value did not come back
// whole.
double TimeGetText(OdbcDatabase& db)
{
    StatementHandle statement = OpenValue(db);
    if (statement == SQL_NULL_HSTMT) {
        return -1;
    }
    const Stopwatch watch;
    const Text text = db.GetText(statement, 0);
    const double seconds = watch.Seconds();
    db.CloseQuery(statement);
    return text.size() == kValueBytes ? seconds : -1;
}

double TimeBareLoop(OdbcDatabase& db)
{
    StatementHandle statement = OpenValue(db);
    if (statement == SQL_NULL_HSTMT) {
        return -1;
    }
    std::string bare;
    const Stopwatch watch;
    const size_t size = BareRead(statement, bare);
    const double seconds = watch.Seconds();
    db.CloseQuery(statement);
    return size == kValueBytes ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = RoundsFromArguments(argc, argv, 200);
    // Values of 1 MB come from the heap and go back to it, instead of each
    // being a fresh mapping whose first touch faults page by page: whether
    // one did depended on what the other side had freed, which made rounds
    // differ by up to 6x with neither read changing.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    const char* dir = std::getenv("LOGCLEAN_TEST_DATA");
    if (dir == nullptr) {
        std::fprintf(stderr, "LOGCLEAN_TEST_DATA is not set\n");
        return 1;
    }
    OdbcDatabase db;
    if (!db.ConnectWithString("DRIVER=SQLite3;Database=" + Text(dir) + "/get_text.db")) {
        std::fprintf(stderr, "no SQLite3 connection\n");
        return 1;
    }
    db.Execute("drop table if exists t");
    db.Execute("create table t (s text)");
    // hex() of a zero blob: two '0' characters per byte.
    db.Execute("insert into t values (hex(zeroblob(" + std::to_string(kValueBytes / 2) + ")))");

    Figure figure{"GetText of a 1 MB value", "a bare two-call SQLGetData loop", 1.1, {}, {}};
    MeasureInTurn(
        rounds, [&] { return TimeGetText(db); }, [&] { return TimeBareLoop(db); },
        [&](int round, double subject, double base) {
            if (!figure.Add(subject, base)) {
                std::fprintf(stderr, "round %d: the value did not come back whole\n", round + 1);
            }
        });
    return PrintFigure(figure) && figure.subject.size() == static_cast<size_t>(rounds) ? 0 : 1;
}
