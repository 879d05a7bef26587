// RunBatch against the stand-in's server model: every statement of a batch
// is reached through SQLMoreResults, what the server reported comes back,
// and no statement handle stays open.
#include "tests/odbc/statement_fixture.h"
#include "tests/support/test_files.h"

namespace {

const char kBatch[] =
    "ALTER DATABASE logs SET RECOVERY SIMPLE WITH NO_WAIT;"
    "ALTER DATABASE logs SET RECOVERY SIMPLE;"
    "DBCC SHRINKFILE (N'logs_log' , 11, TRUNCATEONLY);"
    "ALTER DATABASE logs SET RECOVERY FULL WITH NO_WAIT;"
    "ALTER DATABASE logs SET RECOVERY FULL;";

constexpr long long kShrunkBytes = 131072;

Json Failure(const char* state, int native, const char* message)
{
    return {{"rc", -1}, {"diagnostics", {{{"state", state}, {"native", native}, {"message", message}}}}};
}

struct BatchCase {
    const char* name;
    std::string sql;
    Json batch;  // the scenario's batch key; null: none
    bool succeeds;
    const char* message;        // part of the first error's message; "" for none
    std::vector<int> reached;   // statements the server answered, in order
    std::vector<int> failed;    // those whose call failed
    std::vector<int> neverRan;  // cancelled or lost with the link
    const char* recoveryAfter;  // the database's model at the end
    bool logCut;
};

class RunBatchTable : public StandinStatements, public ::testing::WithParamInterface<BatchCase> {
protected:
    void SetUp() override
    {
        logPath_ = TestDataPath(std::string(GetParam().name) + ".ldf");
        MakeFile(logPath_, kLogFileBytes);
    }

    Json Scenario(const Json& batch) const
    {
        Json log = {{"fileid", 2},        {"groupid", 0},
                    {"name", "logs_log"}, {"filename", "L:\\logs_log.ldf"},
                    {"path", logPath_},   {"shrink_to", kShrunkBytes}};
        Json scenario = {{"databases", Json::array({{{"name", "logs"}, {"files", Json::array({log})}}})}};
        if (!batch.is_null()) scenario["batch"] = batch;
        return scenario;
    }

    std::string logPath_;
};

TEST_P(RunBatchTable, RunsEveryStatementItReachesAndSaysHowItWent)
{
    const BatchCase& c = GetParam();
    Connect(Json::array(), Scenario(c.batch));
    Text message = "left from before";
    EXPECT_EQ(db.RunBatch(c.sql, message), c.succeeds);
    if (*c.message == '\0') {
        EXPECT_EQ(message, "");
    } else {
        EXPECT_NE(message.find(c.message), Text::npos) << message;
    }

    // One statement, with the default (forward-only) cursor, freed once.
    // The driver manager refuses the empty text itself.
    const std::vector<Json> executions = Calls("SQLExecDirect");
    ASSERT_EQ(executions.size(), c.sql.empty() ? 0u : 1u);
    if (!executions.empty()) {
        EXPECT_EQ(executions.front()["cursor_type"], SQL_CURSOR_FORWARD_ONLY);
    }
    EXPECT_EQ(FreedCount(LastStatementId()), 1);

    const std::vector<standin::Batch> batches = standin::ReadBatches();
    ASSERT_EQ(batches.size(), executions.size());
    if (!batches.empty()) {
        const standin::Batch& batch = batches.front();
        EXPECT_EQ(batch.Ran(), c.reached);
        std::vector<int> failed;
        for (const standin::BatchStatement& statement : batch.statements) {
            if (statement.rc == SQL_ERROR) failed.push_back(statement.number);
        }
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(batch.NeverRan(), c.neverRan);
        EXPECT_EQ(batch.recovery["logs"], c.recoveryAfter);
    }
    EXPECT_EQ(FileSize(logPath_), c.logCut ? kShrunkBytes : kLogFileBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, RunBatchTable,
    ::testing::Values(
        BatchCase{"AllSucceed", kBatch, nullptr, true, "", {1, 2, 3, 4, 5}, {}, {}, "FULL", true},
        // A statement-level error: the server goes on, and so does the reading.
        BatchCase{"FourthFails",
                  kBatch,
                  {{"statements", {{"4", Failure("42000", 5069, "ALTER DATABASE statement failed.")}}}},
                  false,
                  "ALTER DATABASE statement failed.",
                  {1, 2, 3, 4, 5},
                  {4},
                  {},
                  "FULL",
                  true},
        BatchCase{"InformationOnTheWay",
                  kBatch,
                  {{"statements", {{"2", {{"rc", 1}, {"diagnostics", {{{"state", "01000"}, {"message", "noted"}}}}}}}}},
                  true,
                  "",
                  {1, 2, 3, 4, 5},
                  {},
                  {},
                  "FULL",
                  true},
        // The first of two errors is the one reported.
        BatchCase{"TwoFail",
                  kBatch,
                  {{"statements", {{"2", Failure("42000", 5011, "first")}, {"5", Failure("42000", 5011, "second")}}}},
                  false,
                  "first",
                  {1, 2, 3, 4, 5},
                  {2, 5},
                  {},
                  "FULL",
                  true},
        // The link drops before the shrink: the rest never runs and the
        // database is left in simple recovery, which the failure must tell.
        BatchCase{"DroppedAtThree",
                  kBatch,
                  {{"drop_at", 3}},
                  false,
                  "Communication link failure",
                  {1, 2},
                  {3},
                  {3, 4, 5},
                  "SIMPLE",
                  false},
        // The driver manager answers SQLMoreResults itself after a failed
        // SQLExecDirect, so the free cancels the rest.
        BatchCase{"FirstFails",
                  kBatch,
                  {{"statements", {{"1", Failure("42000", 5011, "User does not have permission")}}}},
                  false,
                  "User does not have permission",
                  {1},
                  {1},
                  {2, 3, 4, 5},
                  "FULL",
                  false},
        BatchCase{"WrongLogName",
                  "ALTER DATABASE logs SET RECOVERY SIMPLE;DBCC SHRINKFILE (N'nolog' , 11, TRUNCATEONLY);"
                  "ALTER DATABASE logs SET RECOVERY FULL;",
                  nullptr,
                  false,
                  "Could not locate file 'nolog'",
                  {1, 2, 3},
                  {2},
                  {},
                  "FULL",
                  false},
        BatchCase{"SingleStatement",
                  "ALTER DATABASE logs SET RECOVERY SIMPLE",
                  nullptr,
                  true,
                  "",
                  {1},
                  {},
                  {},
                  "SIMPLE",
                  false},
        BatchCase{"EmptyText", "", nullptr, false, "Invalid use of null pointer", {}, {}, {}, "FULL", false}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

}  // namespace
