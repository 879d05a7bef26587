// The object, its connection handle, connecting and the connection timeout,
// against the stand-in with its journal as witness.
#include <gtest/gtest.h>

#include "odbc/odbc_database.h"
#include "tests/support/standin_support.h"

using standin::Json;

struct OdbcDatabaseTestAccess {
    static SQLHENV Environment(const OdbcDatabase& database) { return database.environmentHandle; }
};

namespace {

class Connecting : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::WriteScenario(Json::object());
        standin::ClearJournal();
    }

    static std::vector<Json> Connects() { return standin::ReadCalls("SQLDriverConnect"); }

    // The one connection text the driver received.
    static std::string ReceivedText()
    {
        const std::vector<Json> connects = Connects();
        EXPECT_EQ(connects.size(), 1u);
        if (connects.empty()) {
            return "<no connect>";
        }
        EXPECT_EQ(connects[0]["text_length"].get<int>(),
                  static_cast<int>(standin::BytesOf(connects[0]["text"]).size()));
        return standin::BytesOf(connects[0]["text"]);
    }
};

// A connect call and the text the driver receives from it.
struct ConnectionForm {
    const char* name;
    bool (*connect)(OdbcDatabase& database);
    const char* expected;
};

class ConnectionText : public Connecting, public ::testing::WithParamInterface<ConnectionForm> {};

TEST_P(ConnectionText, IsTheFormThatTheGivenArgumentsChoose)
{
    OdbcDatabase database;
    EXPECT_TRUE(GetParam().connect(database));
    EXPECT_EQ(ReceivedText(), GetParam().expected);
}

// SQL Server's form is chosen by which of login and password are given,
// whatever their values.
INSTANTIATE_TEST_SUITE_P(
    Forms, ConnectionText,
    ::testing::Values(
        ConnectionForm{"SqlServerNeither",
                       [](OdbcDatabase& d) { return d.ConnectSqlServer("srv", "db", std::nullopt, std::nullopt); },
                       "Driver=SQL Server;Server=srv;Database=db;Trusted_Connection=Yes;Connect Timeout=90"},
        ConnectionForm{"SqlServerBoth",
                       [](OdbcDatabase& d) { return d.ConnectSqlServer("srv", "db", Text("sa"), Text("pw")); },
                       "driver={sql server};server=srv;database=db;uid=sa;pwd=pw"},
        ConnectionForm{"SqlServerOnlyUser",
                       [](OdbcDatabase& d) { return d.ConnectSqlServer("srv", "db", Text("sa"), std::nullopt); },
                       "driver={sql server};server=srv;database=db;uid=sa;pwd="},
        ConnectionForm{"SqlServerOnlyPassword",
                       [](OdbcDatabase& d) { return d.ConnectSqlServer("srv", "db", std::nullopt, Text("pw")); },
                       "driver={sql server};server=srv;database=db;uid=;pwd=pw"},
        ConnectionForm{"SqlServerEmptyUser",
                       [](OdbcDatabase& d) { return d.ConnectSqlServer("srv", "db", Text(""), std::nullopt); },
                       "driver={sql server};server=srv;database=db;uid=;pwd="},
        ConnectionForm{"AccessDefaults", [](OdbcDatabase& d) { return d.ConnectAccess("C:\\data\\a.mdb"); },
                       "DBQ=C:\\data\\a.mdb;Pwd=;DRIVER={Microsoft Access Driver (*.mdb)};"},
        ConnectionForm{"AccessOlderDriver",
                       [](OdbcDatabase& d) { return d.ConnectAccess("C:\\data\\a.mdb", Text("pw"), false); },
                       "DBQ=C:\\data\\a.mdb;Pwd=pw;DRIVER={Microsoft Access Driver (*.mdb)};"},
        ConnectionForm{"AccessNewerDriver",
                       [](OdbcDatabase& d) { return d.ConnectAccess("C:\\data\\a.accdb", Text("pw"), true); },
                       "ODBC;DSN=MS Access Database;DBQ=C:\\data\\a.accdb;"
                       "Driver={Microsoft Access Driver (*.mdb, *.accdb)};;DriverId=25;FIL=MS Access;"
                       "MaxBufferSize=2048;PageTimeout=5;PWD=pw"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Connecting, SuccessWithInformationCountsAsConnected)
{
    standin::WriteScenario(
        {{"connect",
          {{"rc", 1},
           {"diagnostics",
            {{{"state", "01000"}, {"native", 5701}, {"message", "Changed database context to 'db'."}}}}}}});
    OdbcDatabase database;
    EXPECT_TRUE(database.ConnectWithString("driver={sql server};server=s;database=db;uid=sa;pwd="));
    EXPECT_TRUE(database.Disconnect()) << "it really is connected";
}

TEST_F(Connecting, FailedConnectsReuseTheOneHandle)
{
    standin::WriteScenario({{"logins", {{{"uid", "sa"}, {"pwd", "right"}}}}});
    OdbcDatabase database;
    EXPECT_FALSE(database.ConnectSqlServer("s", "db", Text("sa"), Text("wrong")));
    const SQLHDBC first = database.GetConnectionHandle();
    ASSERT_NE(first, static_cast<SQLHDBC>(nullptr));
    EXPECT_FALSE(database.ConnectSqlServer("s", "db", Text("sa"), Text("wrong")));
    EXPECT_EQ(database.GetConnectionHandle(), first);
    EXPECT_TRUE(database.ConnectSqlServer("s", "db", Text("sa"), Text("right")));
    EXPECT_EQ(database.GetConnectionHandle(), first);
    EXPECT_EQ(Connects().size(), 3u);
}

TEST_F(Connecting, DisconnectInItsThreeStates)
{
    OdbcDatabase database;
    EXPECT_FALSE(database.Disconnect()) << "before any connect";
    EXPECT_EQ(database.GetConnectionHandle(), static_cast<SQLHDBC>(nullptr));

    standin::WriteScenario({{"logins", {{{"uid", "sa"}, {"pwd", "right"}}}}});
    EXPECT_FALSE(database.ConnectSqlServer("s", "db", Text("sa"), Text("wrong")));
    const SQLHDBC handle = database.GetConnectionHandle();
    EXPECT_FALSE(database.Disconnect()) << "after a failed connect";
    EXPECT_EQ(database.GetConnectionHandle(), handle);

    EXPECT_TRUE(database.ConnectSqlServer("s", "db", Text("sa"), Text("right")));
    EXPECT_TRUE(database.Disconnect()) << "after a successful connect";
    EXPECT_EQ(database.GetConnectionHandle(), static_cast<SQLHDBC>(nullptr));
    EXPECT_EQ(standin::ReadCalls("SQLDisconnect").size(), 1u);

    // A later connect allocates a fresh handle.
    EXPECT_TRUE(database.ConnectSqlServer("s", "db", Text("sa"), Text("right")));
    EXPECT_NE(database.GetConnectionHandle(), static_cast<SQLHDBC>(nullptr));
}

TEST_F(Connecting, DisconnectRefusedByTheDriverKeepsTheConnection)
{
    standin::WriteScenario({{"disconnect", {{"rc", SQL_ERROR}}}});
    OdbcDatabase database;
    ASSERT_TRUE(database.ConnectWithString("driver={sql server};server=s;uid=sa;pwd="));
    const SQLHDBC handle = database.GetConnectionHandle();
    EXPECT_FALSE(database.Disconnect());
    EXPECT_EQ(database.GetConnectionHandle(), handle);
}

TEST_F(Connecting, TimeoutOnAFreshObjectAllocatesTheHandleAndReachesTheDriver)
{
    OdbcDatabase database;
    EXPECT_TRUE(database.SetConnectionTimeout(500));
    EXPECT_NE(database.GetConnectionHandle(), static_cast<SQLHDBC>(nullptr));
    ASSERT_TRUE(database.ConnectSqlServer("s", "db", Text("sa"), Text("")));

    bool seen = false;
    for (const Json& call : standin::ReadCalls("SQLSetConnectAttr")) {
        if (call["attribute"] == SQL_ATTR_CONNECTION_TIMEOUT) {
            EXPECT_EQ(call["value"], 500);
            seen = true;
        }
    }
    EXPECT_TRUE(seen) << "the driver manager replays the attribute at connect";
    EXPECT_EQ(database.GetConnectionTimeout(), 500);

    EXPECT_TRUE(database.SetConnectionTimeout(30));
    EXPECT_EQ(database.GetConnectionTimeout(), 30);
}

TEST_F(Connecting, DestructorOfAConnectedObjectReleasesBothHandles)
{
    auto* database = new OdbcDatabase();
    ASSERT_TRUE(database->ConnectSqlServer("s", "db", Text("sa"), Text("")));
    const SQLHDBC connection = database->GetConnectionHandle();
    const SQLHENV environment = OdbcDatabaseTestAccess::Environment(*database);
    delete database;
    EXPECT_EQ(standin::ReadCalls("SQLDisconnect").size(), 1u);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, connection), SQL_INVALID_HANDLE) << "already released";
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, environment), SQL_INVALID_HANDLE) << "already released";
}

TEST_F(Connecting, AConnectionTextBeyondTheSixteenBitLengthArrivesWhole)
{
    const Text password(40000, 'p');
    OdbcDatabase database;
    EXPECT_TRUE(database.ConnectSqlServer("s", "db", Text("sa"), password));
    const std::vector<Json> connects = Connects();
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(standin::BytesOf(connects[0]["text"]), "driver={sql server};server=s;database=db;uid=sa;pwd=" + password);
}

TEST_F(Connecting, DestructorAfterAFailedConnectLeavesTheHandlesAllocated)
{
    standin::WriteScenario({{"logins", Json::array()}});
    auto* database = new OdbcDatabase();
    EXPECT_FALSE(database->ConnectSqlServer("s", "db", Text("sa"), Text("")));
    const SQLHDBC connection = database->GetConnectionHandle();
    const SQLHENV environment = OdbcDatabaseTestAccess::Environment(*database);
    delete database;
    EXPECT_TRUE(standin::ReadCalls("SQLDisconnect").empty());
    // Both are still allocated: the driver manager refused the environment
    // release while the connection handle lived.
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, connection), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, environment), SQL_SUCCESS);
}

}  // namespace
