// RunBatch against the real SQLite3 ODBC driver, which has batches of its
// own: whatever it does with several statements, the call must end, say how
// it went and leave the connection free for the next statement.
#include <gtest/gtest.h>

#include "odbc/odbc_database.h"
#include "tests/support/test_files.h"

namespace {

class SqliteBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Text name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The driver is native, so the path is a host path also under Wine.
        ASSERT_TRUE(db.ConnectWithString("DRIVER=SQLite3;Database=" + TestDataPath(name + ".db")));
        ASSERT_TRUE(db.Execute("drop table if exists t"));
    }

    OdbcDatabase db;
};

TEST_F(SqliteBatch, RunsSeveralStatementsAndReportsTheDriversRefusal)
{
    struct Case {
        const char* sql;
        bool succeeds;
        int rowsAfter;        // rows of t afterwards
        const char* message;  // part of the first error's message
    };
    const Case cases[] = {
        {"create table t (n integer); insert into t values (1); insert into t values (2)", true, 2, ""},
        {"insert into t values (3)", true, 3, ""},
        {"select n from t", true, 3, ""},
        {"select * from nowhere", false, 3, "no such table: nowhere"},
        // The driver takes no query inside a batch and says so.
        {"insert into t values (4); select n from t", false, 3, "only one SQL statement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Text message = "left from before";
        EXPECT_EQ(db.RunBatch(c.sql, message), c.succeeds);
        if (c.succeeds) {
            EXPECT_EQ(message, "");
        } else {
            EXPECT_NE(message.find(c.message), Text::npos) << message;
        }
        // Nothing of the batch holds the connection.
        EXPECT_EQ(db.CountRows("t"), c.rowsAfter);
    }
}

TEST_F(SqliteBatch, TheEmptyTextFailsWithTheDriverManagersMessage)
{
    Text message;
    EXPECT_FALSE(db.RunBatch("", message));
    EXPECT_NE(message.find("Invalid use of null pointer"), Text::npos) << message;
    EXPECT_TRUE(db.Execute("create table t (n integer)"));
}

TEST(Batch, WithoutAConnectionFailsWithoutAMessage)
{
    OdbcDatabase db;
    Text message = "left from before";
    EXPECT_FALSE(db.RunBatch("select 1", message));
    EXPECT_EQ(message, "");
}

}  // namespace
