// The object, its connection handle, connecting and the connection timeout.
#include "odbc/odbc_database.h"

#include <climits>

namespace {

const SQLCHAR* TextArgument(const Text& text)
{
    // The empty text goes to ODBC as a null pointer.
    return TextLength(text) == 0 ? nullptr : reinterpret_cast<const SQLCHAR*>(text.c_str());
}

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
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environmentHandle);
    SQLSetEnvAttr(environmentHandle, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), SQL_IS_INTEGER);
}

OdbcDatabase::~OdbcDatabase()
{
    // A failed disconnect leaves the connection handle allocated; the driver
    // manager then refuses the environment release too, and both stay to the
    // end of the process.
    Disconnect();
    SQLFreeHandle(SQL_HANDLE_ENV, environmentHandle);
}

SQLHDBC OdbcDatabase::GetConnectionHandle() { return connectionHandle; }

void OdbcDatabase::SetConnectionHandle(SQLHDBC handle) { connectionHandle = handle; }

bool OdbcDatabase::EnsureConnectionHandle()
{
    if (connectionHandle != SQL_NULL_HDBC) {
        return true;
    }
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, environmentHandle, &connectionHandle);
    if (rc != SQL_SUCCESS) {
        // A handle that came with a warning is not used; do not leak it either.
        if (rc == SQL_SUCCESS_WITH_INFO && connectionHandle != SQL_NULL_HDBC) {
            SQLFreeHandle(SQL_HANDLE_DBC, connectionHandle);
        }
        connectionHandle = SQL_NULL_HDBC;
        return false;
    }
    return true;
}

bool OdbcDatabase::ConnectWithString(const Text& connectionText)
{
    if (!EnsureConnectionHandle()) {
        return false;
    }
    Text out = MakeSpaces(1024);
    SQLSMALLINT outLength = 0;
    SQLRETURN rc = SQLDriverConnect(connectionHandle, nullptr,
                                    const_cast<SQLCHAR*>(TextArgument(connectionText)),
                                    ConnectionTextLength(connectionText),
                                    reinterpret_cast<SQLCHAR*>(out.data()), 1024, &outLength,
                                    SQL_DRIVER_NOPROMPT);
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

bool OdbcDatabase::ConnectSqlServer(const Text& server, const Text& database,
                                    const std::optional<Text>& user,
                                    const std::optional<Text>& password)
{
    Text text;
    if (user || password) {
        text = "driver={sql server};server=" + server + ";database=" + database +
               ";uid=" + user.value_or(Text()) + ";pwd=" + password.value_or(Text());
    } else {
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
               "MaxBufferSize=2048;PageTimeout=5;PWD=" + pwd;
    } else {
        text = "DBQ=" + databasePath + ";Pwd=" + pwd + ";DRIVER={Microsoft Access Driver (*.mdb)};";
    }
    return ConnectWithString(text);
}

bool OdbcDatabase::Disconnect()
{
    if (SQLDisconnect(connectionHandle) != SQL_SUCCESS) {
        return false;
    }
    SQLFreeHandle(SQL_HANDLE_DBC, connectionHandle);
    connectionHandle = SQL_NULL_HDBC;
    return true;
}

bool OdbcDatabase::SetConnectionTimeout(int32_t seconds)
{
    if (!EnsureConnectionHandle()) {
        return false;
    }
    SQLRETURN rc = SQLSetConnectAttr(connectionHandle, SQL_ATTR_CONNECTION_TIMEOUT,
                                     reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(seconds)), 0);
    return rc == SQL_SUCCESS;
}

int32_t OdbcDatabase::GetConnectionTimeout()
{
    SQLUINTEGER value = 0;
    if (!EnsureConnectionHandle()) {
        return 0;
    }
    SQLINTEGER length = 0;
    SQLGetConnectAttr(connectionHandle, SQL_ATTR_CONNECTION_TIMEOUT, &value, SQL_IS_UINTEGER, &length);
    return static_cast<int32_t>(value);
}
