// GetText on a 1 MB text value against a bare SQLGetData loop on the same
// driver (SQLite3). Both read with the same two calls (255 bytes, then a
// buffer as long as the reported length); the counter "ratio" is GetText's
// time over the bare loop's, "calls" the bare loop's SQLGetData calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "odbc/odbc_database.h"

namespace {

constexpr int kValueBytes = 1 << 20;

// Every read needs a fresh row: a value can be read once per row.
StatementHandle OpenValue(OdbcDatabase& db)
{
    StatementHandle statement = db.OpenQuery("select s from t", SQL_CURSOR_FORWARD_ONLY);
    if (statement == SQL_NULL_HSTMT || !db.FetchNext(statement)) {
        throw std::runtime_error("cannot read the value");
    }
    return statement;
}

// What a caller who wanted the text as fast as possible would write.
size_t BareRead(SQLHSTMT statement, std::string& result, int& calls)
{
    char first[255];
    SQLLEN length = 0;
    calls = 1;
    SQLRETURN rc = SQLGetData(statement, 1, SQL_C_CHAR, first, sizeof first, &length);
    result.assign(first, std::strlen(first));
    while (rc == SQL_SUCCESS_WITH_INFO && length > 0) {
        const size_t done = result.size();
        result.resize(done + static_cast<size_t>(length));
        ++calls;
        rc = SQLGetData(statement, 1, SQL_C_CHAR, &result[done], length, &length);
        result.resize(done + std::strlen(result.c_str() + done));
    }
    return result.size();
}

void GetTextAgainstBareLoop(benchmark::State& state)
{
    const char* dir = std::getenv("LOGCLEAN_TEST_DATA");
    if (dir == nullptr) {
        state.SkipWithError("LOGCLEAN_TEST_DATA is not set");
        return;
    }
    OdbcDatabase db;
    if (!db.ConnectWithString("DRIVER=SQLite3;Database=" + Text(dir) + "/get_text.db")) {
        state.SkipWithError("no SQLite3 connection");
        return;
    }
    db.Execute("drop table if exists t");
    db.Execute("create table t (s text)");
    // hex() of a zero blob: two '0' characters per byte.
    db.Execute("insert into t values (hex(zeroblob(" + std::to_string(kValueBytes / 2) + ")))");

    using Clock = std::chrono::steady_clock;
    double getTextSeconds = 0;
    double bareSeconds = 0;
    int calls = 0;
    for (auto _ : state) {
        StatementHandle statement = OpenValue(db);
        auto start = Clock::now();
        Text text = db.GetText(statement, 0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(text.data());
        db.CloseQuery(statement);

        statement = OpenValue(db);
        std::string bare;
        start = Clock::now();
        const size_t bareSize = BareRead(statement, bare, calls);
        bareSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(bare.data());
        db.CloseQuery(statement);

        if (text.size() != static_cast<size_t>(kValueBytes) || bareSize != text.size()) {
            state.SkipWithError("the value did not come back whole");
            return;
        }
        getTextSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kValueBytes);
    state.counters["ratio"] = bareSeconds > 0 ? getTextSeconds / bareSeconds : 0;
    state.counters["calls"] = calls;
}

BENCHMARK(GetTextAgainstBareLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
