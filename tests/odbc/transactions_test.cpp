// Manual transactions: rows on the real SQLite3 driver, return codes and the
// calls received on the stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "odbc/odbc_database.h"
#include "tests/support/standin_support.h"
#include "tests/support/test_files.h"

using standin::Json;

namespace {

// Statements go through raw ODBC so that these tests depend on nothing but
// the transaction operations.
SQLRETURN RunSql(SQLHDBC connection, const char* sql)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement) != SQL_SUCCESS) {
        return SQL_ERROR;
    }
    SQLRETURN rc = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return rc;
}

long CountRows(SQLHDBC connection)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement) != SQL_SUCCESS) {
        return -1;
    }
    long count = -1;
    SQLINTEGER value = 0;
    SQLLEN indicator = 0;
    if (SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("select count(*) from t")), SQL_NTS) ==
            SQL_SUCCESS &&
        SQLFetch(statement) == SQL_SUCCESS &&
        SQLGetData(statement, 1, SQL_C_SLONG, &value, sizeof value, &indicator) == SQL_SUCCESS) {
        count = value;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return count;
}

SQLUINTEGER Autocommit(SQLHDBC connection)
{
    SQLUINTEGER mode = 99;
    SQLGetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, &mode, SQL_IS_UINTEGER, nullptr);
    return mode;
}

struct EndCase {
    const char* name;
    bool (OdbcDatabase::*end)();
    long rowsKept;
};

void PrintTo(const EndCase& endCase, std::ostream* out) { *out << endCase.name; }

class TransactionEnd : public ::testing::TestWithParam<EndCase> {
protected:
    void SetUp() override
    {
        path = TestDataPath(std::string(GetParam().name) + ".db");
        RemoveDatabase();
        // A short lock timeout: a transaction left open must fail the test,
        // not stall it.
        const Text text = "DRIVER=SQLite3;Database=" + path + ";Timeout=2000";
        ASSERT_TRUE(database.ConnectWithString(text));
        ASSERT_TRUE(observer.ConnectWithString(text));
        ASSERT_EQ(RunSql(database.GetConnectionHandle(), "create table t (v integer)"), SQL_SUCCESS);
    }

    void TearDown() override { RemoveDatabase(); }

    void RemoveDatabase() const
    {
        std::error_code ignored;
        std::filesystem::remove(standin::LocalPath(path), ignored);
    }

    std::string path;  // the Unix path, which the native driver opens
    OdbcDatabase database;
    OdbcDatabase observer;  // a second connection sees committed rows only
};

TEST_P(TransactionEnd, EndsTheTransactionAndTurnsAutocommitBackOn)
{
    SQLHDBC connection = database.GetConnectionHandle();
    ASSERT_EQ(Autocommit(connection), SQL_AUTOCOMMIT_ON);

    ASSERT_TRUE(database.BeginTransaction());
    EXPECT_EQ(Autocommit(connection), SQL_AUTOCOMMIT_OFF);
    ASSERT_EQ(RunSql(connection, "insert into t values (1)"), SQL_SUCCESS);
    EXPECT_EQ(CountRows(connection), 1);
    EXPECT_EQ(CountRows(observer.GetConnectionHandle()), 0) << "the insert is not committed yet";

    EXPECT_TRUE((database.*GetParam().end)());
    EXPECT_EQ(CountRows(connection), GetParam().rowsKept);
    EXPECT_EQ(CountRows(observer.GetConnectionHandle()), GetParam().rowsKept);

    EXPECT_EQ(Autocommit(connection), SQL_AUTOCOMMIT_ON);
    ASSERT_EQ(RunSql(connection, "insert into t values (2)"), SQL_SUCCESS);
    EXPECT_EQ(CountRows(observer.GetConnectionHandle()), GetParam().rowsKept + 1)
        << "the next statement commits by itself";
}

TEST_P(TransactionEnd, EachTransactionNeedsItsOwnBegin)
{
    SQLHDBC connection = database.GetConnectionHandle();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(database.BeginTransaction()) << "round " << round;
        ASSERT_EQ(RunSql(connection, "insert into t values (1)"), SQL_SUCCESS);
        EXPECT_TRUE((database.*GetParam().end)()) << "round " << round;
    }
    EXPECT_EQ(CountRows(observer.GetConnectionHandle()), 2 * GetParam().rowsKept);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, TransactionEnd,
                         ::testing::Values(EndCase{"Rollback", &OdbcDatabase::Rollback, 0},
                                           EndCase{"Commit", &OdbcDatabase::Commit, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TransactionsWithoutConnection, FailAndAllocateNothing)
{
    OdbcDatabase database;
    EXPECT_FALSE(database.BeginTransaction());
    EXPECT_FALSE(database.Rollback());
    EXPECT_FALSE(database.Commit());
    EXPECT_EQ(database.GetConnectionHandle(), nullptr);
}

// What the driver answers, and the calls it receives in their order.
struct AnsweredCase {
    const char* name;
    Json scenario;
    bool (OdbcDatabase::*operation)();
    bool expected;
    std::vector<std::string> calls;
};

void PrintTo(const AnsweredCase& answered, std::ostream* out) { *out << answered.name; }

Json AutocommitAnswer(SQLRETURN rc)
{
    return {{"connection_attributes", {{std::to_string(SQL_ATTR_AUTOCOMMIT), {{"set", {{"rc", rc}}}}}}}};
}

Json EndAnswer(const char* completion, SQLRETURN rc) { return {{"end_tran", {{completion, {{"rc", rc}}}}}}; }

// "SQLEndTran <completion>" and "autocommit <mode>", each checked for the
// handle type and value kind the calls must carry.
std::vector<std::string> TransactionCalls()
{
    std::vector<std::string> calls;
    for (const Json& call : standin::ReadJournal()) {
        if (call["fn"] == "SQLEndTran") {
            EXPECT_EQ(call["handle_type"], SQL_HANDLE_DBC);
            calls.push_back("SQLEndTran " + call["completion"].dump());
        } else if (call["fn"] == "SQLSetConnectAttr") {
            EXPECT_EQ(call["attribute"], SQL_ATTR_AUTOCOMMIT);
            EXPECT_EQ(call["string_length"], SQL_IS_UINTEGER);
            calls.push_back("autocommit " + call["value"].dump());
        }
    }
    return calls;
}

class TransactionAnswer : public ::testing::TestWithParam<AnsweredCase> {};

TEST_P(TransactionAnswer, OnlySuccessCounts)
{
    const AnsweredCase& answered = GetParam();
    standin::WriteScenario(answered.scenario);
    OdbcDatabase database;
    ASSERT_TRUE(database.ConnectSqlServer("srv", "db", Text("sa"), Text("pw")));
    standin::ClearJournal();

    EXPECT_EQ((database.*answered.operation)(), answered.expected);
    EXPECT_EQ(TransactionCalls(), answered.calls);
}

const std::vector<std::string> kBegin = {"autocommit 0"};
const std::vector<std::string> kCommit = {"SQLEndTran 0", "autocommit 1"};
const std::vector<std::string> kRollback = {"SQLEndTran 1", "autocommit 1"};

INSTANTIATE_TEST_SUITE_P(
    Standin, TransactionAnswer,
    ::testing::Values(
        AnsweredCase{"BeginSucceeds", Json::object(), &OdbcDatabase::BeginTransaction, true, kBegin},
        AnsweredCase{"BeginWithInfo", AutocommitAnswer(SQL_SUCCESS_WITH_INFO), &OdbcDatabase::BeginTransaction, false,
                     kBegin},
        AnsweredCase{"BeginRefused", AutocommitAnswer(SQL_ERROR), &OdbcDatabase::BeginTransaction, false, kBegin},
        AnsweredCase{"CommitSucceeds", Json::object(), &OdbcDatabase::Commit, true, kCommit},
        AnsweredCase{"CommitWithInfo", EndAnswer("commit", SQL_SUCCESS_WITH_INFO), &OdbcDatabase::Commit, false,
                     kCommit},
        AnsweredCase{"CommitFails", EndAnswer("commit", SQL_ERROR), &OdbcDatabase::Commit, false, kCommit},
        AnsweredCase{"RollbackSucceeds", Json::object(), &OdbcDatabase::Rollback, true, kRollback},
        AnsweredCase{"RollbackWithInfo", EndAnswer("rollback", SQL_SUCCESS_WITH_INFO), &OdbcDatabase::Rollback, false,
                     kRollback},
        AnsweredCase{"RollbackFails", EndAnswer("rollback", SQL_ERROR), &OdbcDatabase::Rollback, false, kRollback},
        // Switching autocommit back on is not examined.
        AnsweredCase{"CommitWhenAutocommitIsRefused", AutocommitAnswer(SQL_ERROR), &OdbcDatabase::Commit, true,
                     kCommit},
        AnsweredCase{"RollbackWhenAutocommitIsRefused", AutocommitAnswer(SQL_ERROR), &OdbcDatabase::Rollback, true,
                     kRollback}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
