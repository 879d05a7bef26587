// A real driver registered as "SQL Server" with nothing listening.
#include <gtest/gtest.h>

#include "odbc/odbc_database.h"

namespace {

TEST(RealDriverConnect, FailsWhenNoServerListens)
{
    OdbcDatabase database;
    EXPECT_FALSE(database.ConnectSqlServer("127.0.0.1", "Brenvalottidb", Text("sa"), Text("x")));
    EXPECT_NE(database.GetConnectionHandle(), static_cast<SQLHDBC>(nullptr)) << "the handle stays allocated";
    EXPECT_FALSE(database.Disconnect()) << "a handle that never connected";
}

}  // namespace
