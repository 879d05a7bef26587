// The object, its connection handle, connecting and the connection timeout.
#include "odbc/odbc_database.h"

#include <climits>

#include "odbc/handles.h"
#include "odbc/results.h"

namespace {

// The length argument of SQLDriverConnect is 16 bits wide; a longer text goes
// as zero-terminated instead of wrapping into a wrong length.
SQLSMALLINT ConnectionTextLength(const Text& text)
{
    const int length = TextLength(text);
    return length <= SHRT_MAX ? static_cast<SQLSMALLINT>(length) : static_cast<SQLSMALLINT>(SQL_NTS);
}

}  // namespace

OdbcDatabase::OdbcDatabase()
{
    // Not examined: a refused environment, or one without ODBC 3, shows as
    // the failure of the first connect.
    NotExamined(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environmentHandle));
    NotExamined(SQLSetEnvAttr(environmentHandle, SQL_ATTR_ODBC_VERSION,
                              reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), SQL_IS_INTEGER));
}

OdbcDatabase::~OdbcDatabase()
{
    // Not examined: a failed disconnect leaves the connection handle
    // allocated; the driver manager then refuses the environment release
    // too, and both stay to the end of the process.
    NotExamined(Disconnect());
    FreeHandle(SQL_HANDLE_ENV, environmentHandle);
}

SQLHDBC OdbcDatabase::GetConnectionHandle() { return connectionHandle; }

void OdbcDatabase::SetConnectionHandle(SQLHDBC handle) { connectionHandle = handle; }

bool OdbcDatabase::EnsureConnectionHandle()
{
    if (connectionHandle != SQL_NULL_HDBC) {
        return true;
    }
    connectionHandle = AllocateHandle(SQL_HANDLE_DBC, environmentHandle);
    return connectionHandle != SQL_NULL_HDBC;
}

bool OdbcDatabase::ConnectWithString(const Text& connectionText)
{
    if (!EnsureConnectionHandle()) {
        return false;
    }
    Text out = MakeSpaces(1024);
    SQLSMALLINT outLength = 0;
    SQLRETURN rc =
        SQLDriverConnect(connectionHandle, nullptr, TextArgument(connectionText), ConnectionTextLength(connectionText),
                         reinterpret_cast<SQLCHAR*>(out.data()), 1024, &outLength, SQL_DRIVER_NOPROMPT);
    return ConnectSucceeded(rc);
}

bool OdbcDatabase::ConnectSqlServer(const Text& server, const Text& database, const std::optional<Text>& user,
                                    const std::optional<Text>& password)
{
    Text text;
    if (user || password) {
        text = "driver={sql server};server=" + server + ";database=" + database + ";uid=" + user.value_or(Text()) +
               ";pwd=" + password.value_or(Text());
    } else {
        // A fixed text, its Connect Timeout included: SQL Server's ODBC
        // drivers skip an attribute of this spelling (newer ones read
        // ConnectTimeout) with a warning, which connecting accepts, and the
        // login then waits the driver's own timeout.
        text = "Driver=SQL Server;Server=" + server + ";Database=" + database +
               ";Trusted_Connection=Yes;Connect Timeout=90";
    }
    return ConnectWithString(text);
}

bool OdbcDatabase::ConnectAccess(const Text& databasePath, const std::optional<Text>& password,
                                 std::optional<bool> newerDriver)
{
    const Text pwd = password.value_or(Text());
    Text text;
    if (newerDriver.value_or(false)) {
        text = "ODBC;DSN=MS Access Database;DBQ=" + databasePath +
               ";Driver={Microsoft Access Driver (*.mdb, *.accdb)};;DriverId=25;FIL=MS Access;"
               "MaxBufferSize=2048;PageTimeout=5;PWD=" +
               pwd;
    } else {
        text = "DBQ=" + databasePath + ";Pwd=" + pwd + ";DRIVER={Microsoft Access Driver (*.mdb)};";
    }
    return ConnectWithString(text);
}

bool OdbcDatabase::Disconnect()
{
    if (!Succeeded(SQLDisconnect(connectionHandle))) {
        return false;
    }
    FreeHandle(SQL_HANDLE_DBC, connectionHandle);
    return true;
}

bool OdbcDatabase::SetConnectionTimeout(int32_t seconds)
{
    if (!EnsureConnectionHandle()) {
        return false;
    }
    SQLRETURN rc = SQLSetConnectAttr(connectionHandle, SQL_ATTR_CONNECTION_TIMEOUT,
                                     reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(seconds)), 0);
    return Succeeded(rc);
}

int32_t OdbcDatabase::GetConnectionTimeout()
{
    SQLUINTEGER value = 0;
    if (!EnsureConnectionHandle()) {
        return 0;
    }
    SQLINTEGER length = 0;
    // Not examined: a failed read leaves the 0 the value starts with.
    NotExamined(SQLGetConnectAttr(connectionHandle, SQL_ATTR_CONNECTION_TIMEOUT, &value, SQL_IS_UINTEGER, &length));
    return static_cast<int32_t>(value);
}
