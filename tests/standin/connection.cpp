// Connecting, browsing, disconnecting, connection attributes, transactions
// and driver information.
#include "standin.h"

#include <cstring>

using namespace standin;

namespace standin {

namespace {

// Attributes whose value is a text rather than an integer.
bool IsTextAttribute(SQLINTEGER attribute)
{
    // Decides how SQLSetConnectAttr reads its Value argument: for these attributes it points to
    // characters, for the others the pointer itself is the number.
    return attribute == SQL_ATTR_CURRENT_CATALOG || attribute == SQL_ATTR_TRACEFILE ||
           attribute == SQL_ATTR_TRANSLATE_LIB;
}

bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Null means that the scenario says nothing about this attribute and the plain behaviour applies.
const AttributeScript* FindAttribute(const std::map<SQLINTEGER, AttributeScript>& scripts, SQLINTEGER attribute)
{
    auto it = scripts.find(attribute);
    return it == scripts.end() ? nullptr : &it->second;
}

bool IsYes(const std::string& value)
{
    std::string v = Upper(value);
    return v == "YES" || v == "TRUE" || v == "SSPI";
}

// The keyword must be given in upper case, as ParseConnectionText stores it. A missing attribute
// and an empty one both come back as an empty text.
std::string Find(const std::map<std::string, std::string>& attributes, const char* keyword)
{
    auto it = attributes.find(keyword);
    return it == attributes.end() ? std::string() : it->second;
}

const char* const kTrustedUser = "STANDIN\\tester";

// The records of a refused login, or none when the login is accepted.
std::vector<Diag> CheckLogin(const Scenario& s, const std::map<std::string, std::string>& attributes, std::string& user,
                             std::string& database)
{
    std::vector<Diag> failure;
    // A trusted connection is decided first; UID and PWD are then not looked at, even when the
    // text has them.
    bool trusted = IsYes(Find(attributes, "TRUSTED_CONNECTION"));
    if (trusted) {
        user = kTrustedUser;
        if (!s.trusted) {
            failure.push_back({"28000", 18452,
                               "[standin][SQL Server]Login failed for user '(null)'. Reason: Not "
                               "associated with a trusted SQL Server connection."});
            return failure;
        }
    } else {
        user = Find(attributes, "UID");
        std::string pwd = Find(attributes, "PWD");
        // Without a list of logins in the scenario, any user and password are accepted. With one,
        // both must match the same entry exactly, including case.
        bool known = !s.logins;
        if (s.logins)
            for (const auto& login : *s.logins) known = known || (login.uid == user && login.pwd == pwd);
        if (!known) {
            failure.push_back({"28000", 18456, "[standin][SQL Server]Login failed for user '" + user + "'."});
            return failure;
        }
    }
    database = Find(attributes, "DATABASE");
    if (database.empty()) database = "master";
    // Without a list of databases, the requested name is taken as it stands.
    if (s.databases) {
        const Database* known = s.FindDatabase(database);
        if (known == nullptr) {
            // The order matters to callers that read only the first record: record 1 names the
            // database and record 2 is the general login failure.
            failure.push_back({"42000", 4060,
                               "[standin][SQL Server]Cannot open database \"" + database +
                                   "\" requested by the login. The login failed."});
            failure.push_back({"28000", 18456, "[standin][SQL Server]Login failed for user '" + user + "'."});
            return failure;
        }
        // From here on the connection reports the name as the scenario spells it, not as the
        // connection text did.
        database = known->name;
    }
    return failure;
}

// Re-reads the scenario for a connect; false (with a record) when it does not parse.
bool Reload(Dbc& dbc, Call& call)
{
    // The connection's scenario is replaced only after the new one has parsed; on failure the
    // earlier one stays, so dbc.scenario remains usable.
    std::string error;
    auto scenario = LoadScenario(error);
    if (!scenario) {
        call.Post("HY000", 0, "[standin]" + error);
        return false;
    }
    dbc.scenario = scenario;
    return true;
}

// Records a successful connect. The database goes both into the field that SQLGetInfo reads and
// into the catalog attribute that SQLGetConnectAttr reads, so the two agree; a catalog set before
// connecting is overwritten here.
void Connected(Dbc& dbc, const std::map<std::string, std::string>& attributes, const std::string& user,
               const std::string& database)
{
    dbc.state = Dbc::State::Connected;
    dbc.server = Find(attributes, "SERVER");
    dbc.user = user;
    dbc.database = database;
    dbc.attrs[SQL_ATTR_CURRENT_CATALOG] = AttrValue{true, 0, database};
}

Json AttrJson(const AttrValue& value) { return value.isText ? Bytes(value.text) : Json(value.number); }

}  // namespace

// Fills in the attributes a new connection starts with. It reads dbc.scenario, so the scenario
// must be set before the call. An attribute that is neither listed here, given a start value by
// the scenario nor set later is answered with HY092 by SQLGetConnectAttr.
void InitConnectionAttributes(Dbc& dbc)
{
    const std::pair<SQLINTEGER, int64_t> defaults[] = {
        {SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_WRITE},
        {SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON},
        {SQL_ATTR_LOGIN_TIMEOUT, 0},
        {SQL_ATTR_TXN_ISOLATION, SQL_TXN_READ_COMMITTED},
        {SQL_ATTR_PACKET_SIZE, 4096},
        {SQL_ATTR_CONNECTION_TIMEOUT, 0},
        {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_OFF},
        {SQL_ATTR_CONNECTION_DEAD, SQL_CD_FALSE},
        {SQL_ATTR_AUTO_IPD, SQL_FALSE},
        {SQL_ATTR_METADATA_ID, SQL_FALSE},
        {SQL_ATTR_QUIET_MODE, 0},
    };
    for (const auto& [attribute, value] : defaults) dbc.attrs[attribute] = AttrValue{false, value, ""};
    // Stored as an empty text until a connect puts in the real database name.
    dbc.attrs[SQL_ATTR_CURRENT_CATALOG] = AttrValue{true, 0, ""};
    // Runs after the defaults, so a start value from the scenario replaces the built-in one.
    for (const auto& [attribute, script] : dbc.scenario->connectionAttributes) {
        if (!script.initial) continue;
        // The JSON type picks the kind of value: an integer is stored as a number, anything else
        // is read as a text.
        if (script.initial->is_number_integer())
            dbc.attrs[attribute] = AttrValue{false, script.initial->get<int64_t>(), ""};
        else
            dbc.attrs[attribute] = AttrValue{true, 0, script.initial->get<std::string>()};
    }
}

}  // namespace standin

extern "C" {

// Connects in a fixed order: re-read the scenario, wait, check the login, then apply the scripted
// outcome. The output text is written only once the connect has succeeded.
SQLRETURN SQL_API SQLDriverConnect(SQLHDBC ConnectionHandle, SQLHWND WindowHandle, SQLCHAR* InConnectionString,
                                   SQLSMALLINT StringLength1, SQLCHAR* OutConnectionString, SQLSMALLINT BufferLength,
                                   SQLSMALLINT* StringLength2Ptr, SQLUSMALLINT DriverCompletion)
{
    Dbc* dbc = AsDbc(ConnectionHandle);
    // No Call exists yet at this point, so a call with an invalid handle leaves no line in the
    // journal. The other entry points here do the same.
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLDriverConnect", dbc);
    std::optional<std::string> text = call.TextArgument(InConnectionString, StringLength1);
    call["window_null"] = WindowHandle == nullptr;
    call["buffer_length"] = BufferLength;
    call["out_null"] = OutConnectionString == nullptr;
    call["completion"] = DriverCompletion;
    // Checked before the scenario is re-read, so a refused second connect does not change the
    // scenario of the open connection.
    if (dbc->state == Dbc::State::Connected) {
        call.Post("08002", 0, "[standin]Connection name in use");
        return call.Return(SQL_ERROR);
    }
    if (!Reload(*dbc, call)) return call.Return(SQL_ERROR);
    const Scenario& s = *dbc->scenario;
    // Only the wait is taken from the script here, not the whole of Play, because the login check
    // comes between the pause and the scripted records.
    call.Wait(s.connect);

    // A null connection string is treated like an empty one: no user, no password and the database
    // "master".
    auto attributes = ParseConnectionText(text.value_or(""));
    std::string user, database;
    std::vector<Diag> refused = CheckLogin(s, attributes, user, database);
    // A refused login wins over the scripted answer, whose return code and records are then not
    // used.
    if (!refused.empty()) {
        call.PostAll(refused);
        // A browse in progress ends here too, since the state goes back from Browsing to
        // Allocated.
        dbc->state = Dbc::State::Allocated;
        return call.Return(SQL_ERROR);
    }
    SQLRETURN rc = s.connect.rc.value_or(SQL_SUCCESS);
    call.PostAll(s.connect.diagnostics);
    if (!Succeeded(rc)) {
        dbc->state = Dbc::State::Allocated;
        return call.Return(rc);
    }
    Connected(*dbc, attributes, user, database);
    // Unless the scenario gives an output text, the caller gets back the connection text it passed
    // in.
    std::string out = s.connectOutText.value_or(text.value_or(""));
    bool fits = PutText(out, OutConnectionString, BufferLength);
    // Reports the full length even when the text was cut, so the caller can tell how large a
    // buffer it needs. A 40-character text with a BufferLength of 11 writes 10 characters and
    // reports 40.
    if (StringLength2Ptr) *StringLength2Ptr = static_cast<SQLSMALLINT>(out.size());
    if (OutConnectionString) {
        // Journals just the part that fits: one byte of the buffer goes to the terminating zero,
        // and a buffer length of zero or less gives an empty text.
        call.out()["text"] = Bytes(out.substr(0, BufferLength > 0 ? BufferLength - 1 : 0));
    }
    call.out()["length"] = out.size();
    if (!fits) {
        call.Post("01004", 0, "[standin]String data, right truncated");
        // Only a plain success is turned into success with info; a code that already says so
        // stays.
        if (rc == SQL_SUCCESS) rc = SQL_SUCCESS_WITH_INFO;
    }
    return call.Return(rc);
}

// Plays one step of a browse. The scenario chooses the script by the connection text, and the
// script's return code decides whether browsing goes on, the connection opens or the attempt ends.
// Logins are not checked here.
SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC ConnectionHandle, SQLCHAR* InConnectionString, SQLSMALLINT StringLength1,
                                   SQLCHAR* OutConnectionString, SQLSMALLINT BufferLength,
                                   SQLSMALLINT* StringLength2Ptr)
{
    Dbc* dbc = AsDbc(ConnectionHandle);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLBrowseConnect", dbc);
    std::optional<std::string> text = call.TextArgument(InConnectionString, StringLength1);
    call["buffer_length"] = BufferLength;
    call["out_null"] = OutConnectionString == nullptr;
    if (dbc->state == Dbc::State::Connected) {
        call.Post("08002", 0, "[standin]Connection name in use");
        return call.Return(SQL_ERROR);
    }
    // The scenario is read again at each step, so it can change during a browse. A failed read
    // also ends a browse that was under way.
    if (!Reload(*dbc, call)) {
        dbc->state = Dbc::State::Allocated;
        return call.Return(SQL_ERROR);
    }
    // The reference points into the scenario just loaded and stays valid because nothing later in
    // this call replaces dbc->scenario.
    const BrowseScript& script = dbc->scenario->FindBrowse(text.value_or(""));
    SQLRETURN rc = call.Play(script.answer);
    // The output text is delivered whatever the return code, because with SQL_NEED_DATA it is what
    // tells the caller which attributes are still wanted.
    if (script.out) {
        const std::string& out = *script.out;
        bool fits = PutText(out, OutConnectionString, BufferLength);
        if (StringLength2Ptr) *StringLength2Ptr = static_cast<SQLSMALLINT>(out.size());
        if (OutConnectionString) call.out()["text"] = Bytes(out.substr(0, BufferLength > 0 ? BufferLength - 1 : 0));
        call.out()["length"] = out.size();
        if (!fits) {
            call.Post("01004", 0, "[standin]String data, right truncated");
            // SQL_NEED_DATA is kept even when the text was cut; the truncation then shows only in
            // the posted record.
            if (rc == SQL_SUCCESS) rc = SQL_SUCCESS_WITH_INFO;
        }
    }
    // SQL_NEED_DATA is not a success by Succeeded, so it needs its own branch; otherwise the
    // browse would end here.
    if (rc == SQL_NEED_DATA) {
        dbc->state = Dbc::State::Browsing;
    } else if (Succeeded(rc)) {
        // Server, user and database come from the text of this last step alone; values given in
        // earlier steps are not carried over.
        auto attributes = ParseConnectionText(text.value_or(""));
        std::string database = Find(attributes, "DATABASE");
        Connected(*dbc, attributes, Find(attributes, "UID"), database.empty() ? "master" : database);
    } else {
        dbc->state = Dbc::State::Allocated;
    }
    return call.Return(rc);
}

// What happens depends on the state: a browse is just dropped, an open connection plays the
// scripted answer, and a handle that is not connected gets 08003.
SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle)
{
    Dbc* dbc = AsDbc(ConnectionHandle);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLDisconnect", dbc);
    call["state"] = dbc->state == Dbc::State::Connected  ? "connected"
                    : dbc->state == Dbc::State::Browsing ? "browsing"
                                                         : "allocated";
    // Giving up a browse plays no script. No statements need deleting, as SQLAllocHandle creates
    // them only on an open connection.
    if (dbc->state == Dbc::State::Browsing) {
        dbc->state = Dbc::State::Allocated;
        return call.Return(SQL_SUCCESS);
    }
    if (dbc->state != Dbc::State::Connected) {
        call.Post("08003", 0, "[standin]Connection not open");
        return call.Return(SQL_ERROR);
    }
    SQLRETURN rc = call.Play(dbc->scenario->disconnect);
    // When the script makes the disconnect fail, the connection stays open and its statements stay
    // valid.
    if (Succeeded(rc)) {
        // Deletes the connection's statements, so their handles must not be used afterwards. The
        // journal gets a "cancelled" count only when results were still pending.
        if (int cancelled = dbc->DeleteStatements()) call.out()["cancelled"] = cancelled;
        dbc->state = Dbc::State::Allocated;
        // Clears the dropped link so that the same handle can connect again and be used normally.
        dbc->dead = false;
    }
    return call.Return(rc);
}

// Journals the value as the caller gave it, lets the scenario answer, and stores the result only
// on success. "value" in the journal is what was asked for and "stored" is what was kept.
SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                    SQLINTEGER StringLength)
{
    Dbc* dbc = AsDbc(ConnectionHandle);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLSetConnectAttr", dbc);
    AttrValue value;
    value.isText = IsTextAttribute(Attribute);
    // StringLength matters only for a text; for a number, the pointer argument is itself the value
    // and is not dereferenced.
    if (value.isText)
        value.text = GetText(static_cast<SQLCHAR*>(Value), StringLength).value_or("");
    else
        value.number = reinterpret_cast<intptr_t>(Value);
    call["attribute"] = Attribute;
    call["value"] = AttrJson(value);
    call["string_length"] = StringLength;
    call["connected"] = dbc->state == Dbc::State::Connected;
    // These two can only be read. The check comes before the script lookup, so a scenario cannot
    // make setting them succeed.
    if (Attribute == SQL_ATTR_CONNECTION_DEAD || Attribute == SQL_ATTR_AUTO_IPD) {
        call.Post("HY092", 0, "[standin]Invalid attribute/option identifier");
        return call.Return(SQL_ERROR);
    }
    const AttributeScript* script = FindAttribute(dbc->scenario->connectionAttributes, Attribute);
    SQLRETURN rc = SQL_SUCCESS;
    if (script) {
        rc = call.Play(script->set);
        // Lets the scenario keep a number other than the one requested, as a driver does when it
        // adjusts an option. If 8192 is asked for and the script says 4096, a later
        // SQLGetConnectAttr returns 4096.
        if (script->setValue) value = AttrValue{false, *script->setValue, ""};
    }
    if (Succeeded(rc)) {
        // An attribute without a default is stored as well, and SQLGetConnectAttr can find it from
        // then on.
        dbc->attrs[Attribute] = value;
        // On an open connection, a new catalog also switches the database that SQLGetInfo reports.
        // Before connecting, only the attribute changes.
        if (Attribute == SQL_ATTR_CURRENT_CATALOG && dbc->state == Dbc::State::Connected) dbc->database = value.text;
        call.out()["stored"] = AttrJson(value);
    }
    return call.Return(rc);
}

// Lets the scenario answer first, then reads the stored value. When the script fails, the caller's
// buffer and length are left untouched.
SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                    SQLINTEGER BufferLength, SQLINTEGER* StringLength)
{
    Dbc* dbc = AsDbc(ConnectionHandle);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLGetConnectAttr", dbc);
    call["attribute"] = Attribute;
    call["buffer_length"] = BufferLength;
    call["value_null"] = Value == nullptr;
    const AttributeScript* script = FindAttribute(dbc->scenario->connectionAttributes, Attribute);
    SQLRETURN rc = SQL_SUCCESS;
    if (script) {
        rc = call.Play(script->get);
        if (!Succeeded(rc)) return call.Return(rc);
    }
    auto it = dbc->attrs.find(Attribute);
    // Comes after the script, so a scripted success does not help an attribute that has no stored
    // value.
    if (it == dbc->attrs.end()) {
        call.Post("HY092", 0, "[standin]Invalid attribute/option identifier");
        return call.Return(SQL_ERROR);
    }
    // The stored attribute keeps its value; a dropped link is laid over it only while reading, so
    // nothing has to be restored after the disconnect clears the flag.
    const AttrValue dead{false, SQL_CD_TRUE, ""};
    const AttrValue& value = Attribute == SQL_ATTR_CONNECTION_DEAD && dbc->dead ? dead : it->second;
    if (value.isText) {
        bool fits = PutText(value.text, static_cast<SQLCHAR*>(Value), BufferLength);
        // The full length, even when the buffer took only part of the text or was null.
        if (StringLength) *StringLength = static_cast<SQLINTEGER>(value.text.size());
        if (!fits && Value) {
            call.Post("01004", 0, "[standin]String data, right truncated");
            if (rc == SQL_SUCCESS) rc = SQL_SUCCESS_WITH_INFO;
        }
    } else if (Value) {
        // The quiet mode value is a window handle and so as wide as a pointer, while the other
        // numbers are written as SQLUINTEGER. On a 64-bit platform, writing 8 bytes for those
        // would overrun a caller's 4-byte variable.
        if (Attribute == SQL_ATTR_QUIET_MODE) {
            auto pointer = static_cast<intptr_t>(value.number);
            std::memcpy(Value, &pointer, sizeof pointer);
        } else {
            auto number = static_cast<SQLUINTEGER>(value.number);
            std::memcpy(Value, &number, sizeof number);
        }
    }
    call.out()["value"] = AttrJson(value);
    return call.Return(rc);
}

// Ends a transaction by playing the scripted commit or rollback. No transaction state is kept
// here, so the outcome is the scripted answer alone.
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType)
{
    // For an environment the call succeeds at once: no connection is visited, no script is played
    // and the completion type is only journaled.
    if (HandleType == SQL_HANDLE_ENV) {
        Env* env = AsEnv(Handle);
        if (env == nullptr) return SQL_INVALID_HANDLE;
        Call call("SQLEndTran", env);
        call["handle_type"] = HandleType;
        call["completion"] = CompletionType;
        return call.Return(SQL_SUCCESS);
    }
    // Any type other than an environment or a connection ends up as null here and is refused as an
    // invalid handle.
    Dbc* dbc = HandleType == SQL_HANDLE_DBC ? AsDbc(Handle) : nullptr;
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLEndTran", dbc);
    call["handle_type"] = HandleType;
    call["completion"] = CompletionType;
    // Journaled for the reader only; the autocommit mode does not change what follows.
    call["autocommit"] = dbc->attrs[SQL_ATTR_AUTOCOMMIT].number;
    if (CompletionType != SQL_COMMIT && CompletionType != SQL_ROLLBACK) {
        call.Post("HY012", 0, "[standin]Invalid transaction operation code");
        return call.Return(SQL_ERROR);
    }
    if (dbc->state != Dbc::State::Connected) {
        call.Post("08003", 0, "[standin]Connection not open");
        return call.Return(SQL_ERROR);
    }
    // A dropped link is reported before the script gets its turn, so a scripted success cannot
    // hide it.
    if (LinkDown(*dbc, call)) return call.Return(SQL_ERROR);
    const Answer& answer = CompletionType == SQL_COMMIT ? dbc->scenario->commit : dbc->scenario->rollback;
    return call.Return(call.Play(answer));
}

// Answers from fixed values, the connection's own fields and one scenario switch. The three
// helpers below write the value and finish the call, so each case just returns what its helper
// gives. There is no check for an open connection.
SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue,
                             SQLSMALLINT BufferLength, SQLSMALLINT* StringLength)
{
    Dbc* dbc = AsDbc(ConnectionHandle);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLGetInfo", dbc);
    call["info_type"] = InfoType;
    call["buffer_length"] = BufferLength;

    // Reports the full length; a text cut to fit the buffer gives 01004 and success with info.
    auto text = [&](const std::string& value) {
        bool fits = PutText(value, static_cast<SQLCHAR*>(InfoValue), BufferLength);
        if (StringLength) *StringLength = static_cast<SQLSMALLINT>(value.size());
        call.out()["value"] = Bytes(value);
        if (!fits && InfoValue) {
            call.Post("01004", 0, "[standin]String data, right truncated");
            return call.Return(SQL_SUCCESS_WITH_INFO);
        }
        return call.Return(SQL_SUCCESS);
    };
    // For information types defined as 16 bits wide. Choosing mask for one of them would write two
    // bytes past the caller's variable.
    auto small = [&](SQLUSMALLINT value) {
        if (InfoValue) std::memcpy(InfoValue, &value, sizeof value);
        if (StringLength) *StringLength = sizeof value;
        call.out()["value"] = value;
        return call.Return(SQL_SUCCESS);
    };
    // For information types defined as 32 bits wide. Choosing small for one of them would leave
    // half of the caller's variable unset.
    auto mask = [&](SQLUINTEGER value) {
        if (InfoValue) std::memcpy(InfoValue, &value, sizeof value);
        if (StringLength) *StringLength = sizeof value;
        call.out()["value"] = value;
        return call.Return(SQL_SUCCESS);
    };

    // Shared by the static, keyset and dynamic cursors, which therefore report the same fetch
    // abilities.
    const SQLUINTEGER scrollable = SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE;
    switch (InfoType) {
    case SQL_DRIVER_NAME:
        return text("libstandin.so");
    case SQL_DRIVER_VER:
        return text("01.00.0000");
    case SQL_DRIVER_ODBC_VER:
        return text("03.52");
    case SQL_DBMS_NAME:
        return text("Microsoft SQL Server");
    case SQL_DBMS_VER:
        // ODBC wants the version as major, minor and build in the form ##.##.####, so the leading
        // zero belongs to it.
        return text("08.00.2039");
    case SQL_SERVER_NAME:
        // Server, database and user are what the connect stored; the database also follows a later
        // change of the catalog attribute.
        return text(dbc->server);
    case SQL_DATABASE_NAME:
        return text(dbc->database);
    case SQL_USER_NAME:
        return text(dbc->user);
    case SQL_DATA_SOURCE_NAME:
        return text("");
    case SQL_IDENTIFIER_QUOTE_CHAR:
        return text("\"");
    case SQL_XOPEN_CLI_YEAR:
        return text("1995");
    case SQL_SEARCH_PATTERN_ESCAPE:
        return text("\\");
    case SQL_CATALOG_NAME_SEPARATOR:
        return text(".");
    case SQL_CATALOG_TERM:
        return text("database");
    case SQL_SCHEMA_TERM:
        return text("owner");
    case SQL_TABLE_TERM:
        return text("table");
    case SQL_PROCEDURE_TERM:
        return text("stored procedure");
    case SQL_MULT_RESULT_SETS:
        return text("Y");
    case SQL_ACCESSIBLE_TABLES:
        return text("Y");
    case SQL_DATA_SOURCE_READ_ONLY:
        return text("N");
    case SQL_NEED_LONG_DATA_LEN:
        return text("N");
    case SQL_COLUMN_ALIAS:
        return text("Y");
    case SQL_MAX_DRIVER_CONNECTIONS:
        // For the two limits here, zero is ODBC's way of saying that there is no limit or that it
        // is not known.
        return small(0);
    case SQL_MAX_CONCURRENT_ACTIVITIES:
        return small(0);
    case SQL_CURSOR_COMMIT_BEHAVIOR:
        // A commit closes open cursors but leaves prepared statements usable, so they can be run
        // again without preparing them anew; a rollback reports the same.
        return small(SQL_CB_CLOSE);
    case SQL_CURSOR_ROLLBACK_BEHAVIOR:
        return small(SQL_CB_CLOSE);
    case SQL_TXN_CAPABLE:
        return small(SQL_TC_ALL);
    case SQL_IDENTIFIER_CASE:
        return small(SQL_IC_MIXED);
    case SQL_QUOTED_IDENTIFIER_CASE:
        return small(SQL_IC_MIXED);
    case SQL_CONCAT_NULL_BEHAVIOR:
        return small(SQL_CB_NULL);
    case SQL_NON_NULLABLE_COLUMNS:
        return small(SQL_NNC_NON_NULL);
    case SQL_NULL_COLLATION:
        return small(SQL_NC_LOW);
    case SQL_MAX_COLUMN_NAME_LEN:
        return small(128);
    case SQL_MAX_IDENTIFIER_LEN:
        return small(128);
    case SQL_ACTIVE_ENVIRONMENTS:
        return small(0);
    case SQL_CORRELATION_NAME:
        return small(SQL_CN_ANY);
    case SQL_FILE_USAGE:
        return small(SQL_FILE_NOT_SUPPORTED);
    // SQL Server's driver offers GetData on block cursors only, columns in order.
    case SQL_GETDATA_EXTENSIONS:
        // With getdataAnyOrder set, a caller is told it may read any column in any order.
        // Otherwise neither of these bits is reported, and a caller that follows them reads
        // unbound columns left to right, after the last bound one.
        return mask(dbc->scenario->getdataAnyOrder ? SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER : SQL_GD_BLOCK);
    case SQL_SCROLL_OPTIONS:
        return mask(SQL_SO_FORWARD_ONLY | SQL_SO_KEYSET_DRIVEN | SQL_SO_DYNAMIC | SQL_SO_STATIC);
    case SQL_FETCH_DIRECTION:
        return mask(SQL_FD_FETCH_NEXT | SQL_FD_FETCH_FIRST | SQL_FD_FETCH_LAST | SQL_FD_FETCH_PRIOR |
                    SQL_FD_FETCH_ABSOLUTE | SQL_FD_FETCH_RELATIVE);
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1:
        // A forward-only cursor offers just the next row, unlike the scrollable kinds below, which
        // add absolute and relative moves.
        return mask(SQL_CA1_NEXT);
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
    case SQL_KEYSET_CURSOR_ATTRIBUTES1:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
        return mask(scrollable);
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2:
    case SQL_STATIC_CURSOR_ATTRIBUTES2:
    case SQL_KEYSET_CURSOR_ATTRIBUTES2:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES2:
        // No optional features, such as settable concurrency or exact row counts, are claimed for
        // any cursor type.
        return mask(0);
    case SQL_TXN_ISOLATION_OPTION:
        return mask(SQL_TXN_READ_UNCOMMITTED | SQL_TXN_READ_COMMITTED | SQL_TXN_REPEATABLE_READ | SQL_TXN_SERIALIZABLE);
    case SQL_DEFAULT_TXN_ISOLATION:
        return mask(SQL_TXN_READ_COMMITTED);
    case SQL_ODBC_INTERFACE_CONFORMANCE:
        return mask(SQL_OIC_CORE);
    case SQL_SQL_CONFORMANCE:
        return mask(SQL_SC_SQL92_ENTRY);
    case SQL_BOOKMARK_PERSISTENCE:
        return mask(0);
    case SQL_POS_OPERATIONS:
        return mask(0);
    case SQL_STATIC_SENSITIVITY:
        return mask(0);
    case SQL_LOCK_TYPES:
        return mask(0);
    case SQL_BATCH_SUPPORT:
        // Results and row counts are claimed for batches written as several statements in one
        // text, not for procedures or parameter arrays.
        return mask(SQL_BS_SELECT_EXPLICIT | SQL_BS_ROW_COUNT_EXPLICIT);
    case SQL_BATCH_ROW_COUNT:
        return mask(SQL_BRC_EXPLICIT);
    case SQL_PARAM_ARRAY_ROW_COUNTS:
        // An array of parameter sets yields one row count for the whole array, not one for each
        // set.
        return mask(SQL_PARC_NO_BATCH);
    case SQL_PARAM_ARRAY_SELECTS:
        return mask(SQL_PAS_NO_SELECT);
    case SQL_ASYNC_MODE:
        // Matches SQL_ATTR_ASYNC_ENABLE, which starts as off.
        return mask(SQL_AM_NONE);
    case SQL_MAX_ASYNC_CONCURRENT_STATEMENTS:
        return mask(0);
    default:
        // An unlisted type is refused rather than answered with a made-up value, and the journal
        // line shows which type was asked for.
        call.Post("HY096", 0, "[standin]Information type out of range");
        return call.Return(SQL_ERROR);
    }
}

}  // extern "C"
