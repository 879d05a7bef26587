// The SQL Server stand-in: a native ODBC driver for unixODBC that answers
// from a scenario file (STANDIN_SCENARIO) and records every call it receives
// in a journal (STANDIN_JOURNAL). Test equipment only.
#pragma once

// Only the ODBC entry points leave the library; everything else is hidden so
// that our copies of inline library code never interpose on the host's.
#pragma GCC visibility push(default)
#include <sql.h>
#include <sqlext.h>
#pragma GCC visibility pop

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Byte strings in the scenario's and the journal's form: Bytes(), BytesOf().
#include "byte_values.h"

namespace standin {

using Json = nlohmann::json;

// ---------------------------------------------------------------- scenario

struct Diag {
    std::string state;
    SQLINTEGER native = 0;
    std::string message;
};

// What a scripted call answers: its return code (absent: the natural one),
// the records it posts, and how long it waits first.
struct Answer {
    std::optional<SQLRETURN> rc;
    std::vector<Diag> diagnostics;
    int64_t delayMs = 0;
    bool hang = false;
    std::string releaseFile;  // a Unix path: answers only once a file is there
};

struct Login {
    std::string uid;
    std::string pwd;
};

// One file of a database, as sysfiles reports it, and the real file on disk
// whose size the server reports.
struct DatabaseFile {
    int64_t fileid = 0;
    int64_t groupid = 1;
    std::string name;      // logical name
    std::string filename;  // physical name as the server reports it
    std::string path;      // Unix path of the real file
    int64_t maxsize = -1;
    int64_t growth = 10;
    int64_t status = 2;
    // What DBCC SHRINKFILE can cut the file down to (bytes); absent: nothing.
    std::optional<int64_t> shrinkTo;
    bool IsLog() const { return groupid == 0; }
};

// A database the server knows, with its files.
struct Database {
    std::string name;
    std::vector<DatabaseFile> files;
    std::string recovery = "FULL";  // the recovery model the server starts with
    int64_t dbid = 0;               // as SQL Server numbers its databases
};

// What the server remembers beyond one connection: the recovery model of
// each database. Shared by every connection made under one version of the
// scenario file.
struct ServerState {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> recovery;  // database name, model
};

// How the statements of a batch of several statements fare, by their
// 1-based number: a scripted answer, or the link dropping before one runs.
struct BatchScript {
    std::map<int, Answer> statements;
    std::optional<int> dropAt;
};

struct Column {
    std::string name;
    SQLSMALLINT type = SQL_VARCHAR;
    SQLULEN size = 255;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = SQL_NULLABLE;
    bool noTotal = false;
    std::optional<Answer> describe;
};

struct Cell {
    enum class Kind { Null, Int, Float, Bytes };
    Kind kind = Kind::Null;
    int64_t i = 0;
    double d = 0;
    std::string bytes;
    std::optional<bool> noTotal;
    std::map<int, Answer> calls;  // by the 1-based number of the SQLGetData call
};

struct ResultSet {
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;
};

// Which request texts an entry answers: exactly one text, or any text that
// holds a given part; the fallback entry has no matcher.
struct Matcher {
    std::string text;
    bool contains = false;
    bool Matches(const std::string& request) const;
};

struct StatementScript {
    std::optional<Matcher> match;
    Answer execute;
    Answer prepare;
    SQLLEN rowCount = -1;
    std::shared_ptr<const ResultSet> result;  // null: the statement makes no result set
    std::map<int, Answer> fetchCalls;         // by the 1-based number of the fetch call
    // Entries of the server model: "sysfiles" builds its rows from the files
    // on disk at each execution; "shrink" cuts one file when it runs.
    const char* model = nullptr;
    std::vector<DatabaseFile> files;
    std::string cutPath;
    int64_t cutSize = 0;
};

// The sysfiles rows of these files, sizes read from disk now.
std::shared_ptr<const ResultSet> SysfilesResult(const std::vector<DatabaseFile>& files);

struct BrowseScript {
    std::optional<Matcher> match;
    Answer answer;                   // rc defaults to SQL_NEED_DATA for entries
    std::optional<std::string> out;  // the browse answer text written back
};

struct AttributeScript {
    Answer set;
    std::optional<int64_t> setValue;  // stored instead of the value the caller gave
    Answer get;
    std::optional<Json> initial;  // integer or byte string
};

struct Scenario {
    std::optional<std::vector<Login>> logins;  // absent: every login is accepted
    bool trusted = true;
    std::optional<std::vector<Database>> databases;  // absent: every name is known

    Answer connect;
    std::optional<std::string> connectOutText;
    Answer disconnect;
    std::map<SQLINTEGER, AttributeScript> connectionAttributes;
    std::map<SQLINTEGER, AttributeScript> statementAttributes;
    Answer commit;
    Answer rollback;

    std::vector<StatementScript> statements;
    // The file-list queries and shrink batches of the databases; asked after
    // statements, before the fallback.
    std::vector<StatementScript> modelStatements;
    StatementScript statementFallback;
    std::vector<BrowseScript> browse;
    BrowseScript browseFallback;
    BatchScript batch;
    bool getdataAnyOrder = false;
    std::shared_ptr<ServerState> server;

    // The entry that answers a text whole (statements, then the model's
    // file-list queries and exact shrink batches), or null.
    const StatementScript* FindWhole(const std::string& text) const;
    const BrowseScript& FindBrowse(const std::string& request) const;
    const Database* FindDatabase(const std::string& name) const;
};

// Reads the file named by STANDIN_SCENARIO. A missing variable or file gives
// the default scenario; a file that does not parse gives null and the reason.
std::shared_ptr<const Scenario> LoadScenario(std::string& error);
std::shared_ptr<const Scenario> DefaultScenario();
// Parses a scenario; throws std::runtime_error naming the offending key.
std::shared_ptr<const Scenario> ParseScenario(const Json& json);

// ---------------------------------------------------------------- journal

// Appends one record (a line of JSON) to the journal; adds seq, pid, tid and
// time_ms. Safe from any thread and process.
void WriteJournal(Json& record);

// ---------------------------------------------------------------- connection text

// ODBC connection-string syntax; keywords are upper-cased, the first
// occurrence of a keyword wins.
std::map<std::string, std::string> ParseConnectionText(const std::string& text);
std::string Upper(std::string text);

// ---------------------------------------------------------------- handles

enum : uint32_t {
    kEnvMagic = 0x53454e56,
    kDbcMagic = 0x53444243,
    kStmtMagic = 0x53535444,
    kDescMagic = 0x53445343,
};

struct Handle {
    explicit Handle(uint32_t magic, std::string id) : magic(magic), id(std::move(id)) {}
    virtual ~Handle();
    uint32_t magic;
    std::string id;
    std::vector<Diag> diags;
    SQLRETURN lastRc = SQL_SUCCESS;
};

struct Env : Handle {
    using Handle::Handle;
    SQLINTEGER odbcVersion = SQL_OV_ODBC3;
    std::map<SQLINTEGER, intptr_t> attrs;
};

struct Stmt;

struct AttrValue {
    bool isText = false;
    int64_t number = 0;
    std::string text;
};

struct Dbc : Handle {
    using Handle::Handle;
    enum class State { Allocated, Browsing, Connected };
    Env* env = nullptr;
    std::shared_ptr<const Scenario> scenario;
    State state = State::Allocated;
    std::map<SQLINTEGER, AttrValue> attrs;
    std::string server;
    std::string database;
    std::string user;
    // The link to the server dropped: every further call fails with 08S01.
    std::atomic<bool> dead{false};
    // Statements may be allocated and freed from several threads at once.
    std::mutex stmtsMutex;
    std::vector<Stmt*> stmts;
    void Add(Stmt* stmt);
    void Remove(Stmt* stmt);
    // Frees them all; gives how many batch statements that cancelled.
    int DeleteStatements();
    // Whether a statement other than this one holds the connection.
    bool BusyFor(const Stmt* stmt);
};

struct Desc : Handle {
    using Handle::Handle;
    Stmt* stmt = nullptr;
};

struct Param {
    SQLSMALLINT ioType = 0;
    SQLSMALLINT cType = 0;
    SQLSMALLINT sqlType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT digits = 0;
    SQLPOINTER value = nullptr;
    SQLLEN bufferLength = 0;
    SQLLEN* indicator = nullptr;
};

struct ColumnRead {
    size_t offset = 0;  // bytes already delivered
    bool done = false;  // the whole value has been delivered
    int calls = 0;      // SQLGetData calls on this value since the fetch
};

struct Stmt : Handle {
    Stmt(std::string id, Dbc* dbc);
    ~Stmt() override;
    Dbc* dbc;
    std::shared_ptr<const Scenario> scenario;  // keeps script and result alive
    std::map<SQLINTEGER, int64_t> attrs;
    std::optional<std::string> preparedText;
    const StatementScript* preparedScript = nullptr;  // null: runs statement by statement
    const StatementScript* script = nullptr;          // answered the current result; null: the model
    bool executed = false;
    std::shared_ptr<const ResultSet> result;  // open cursor, or null
    bool defaultResultSet = false;            // forward-only: the rows stream on the connection
    SQLLEN rowCount = -1;
    long position = 0;  // 0 before the first row, n+1 after the last
    int fetchCalls = 0;
    std::map<int, ColumnRead> reads;
    int lastColumn = 0;  // highest column read in the current row
    // The batch being run statement by statement, and the next one to run.
    std::vector<std::string> batch;
    size_t nextStatement = 0;
    // An unread default result set or pending statements keep the connection busy.
    std::atomic<bool> holds{false};
    size_t Pending() const { return nextStatement < batch.size() ? batch.size() - nextStatement : 0; }
    std::map<int, Param> params;
    std::unique_ptr<Desc> descs[4];
};

// Whether the statement holds the connection now; kept in Stmt::holds.
void UpdateHold(Stmt& stmt);

Env* AsEnv(SQLHANDLE handle);
Dbc* AsDbc(SQLHANDLE handle);
Stmt* AsStmt(SQLHANDLE handle);
Handle* AsHandle(SQLSMALLINT type, SQLHANDLE handle);
std::string NextId(const char* prefix);

// ---------------------------------------------------------------- calls

// One received call: collects its arguments and results and writes them to
// the journal when it returns.
class Call {
public:
    // A diagnostic call neither clears the handle's records nor becomes the
    // call whose return code SQL_DIAG_RETURNCODE reports.
    Call(const char* function, Handle* handle, bool diagnosticCall = false);
    Json& operator[](const char* key) { return record_[key]; }
    Json& out() { return record_["out"]; }
    void Post(const Diag& diag);
    void Post(const std::string& state, SQLINTEGER native, const std::string& message);
    void PostAll(const std::vector<Diag>& diags);
    // Waits as the answer asks, recording the wait first.
    void Wait(const Answer& answer);
    // Carries out a scripted answer: waits, posts its records, and gives its
    // return code (SQL_SUCCESS when it scripts none).
    SQLRETURN Play(const Answer& answer);
    // Reads a text argument (see GetText) and records it as "text", with its
    // length argument as "text_length"; null for a null text.
    std::optional<std::string> TextArgument(const SQLCHAR* text, SQLLEN length);
    SQLRETURN Return(SQLRETURN rc);
    Handle* handle() const { return handle_; }
    // The handle is about to be freed; the record still names it.
    void Detach() { handle_ = nullptr; }

private:
    Json record_;
    Handle* handle_;
    bool diagnosticCall_;
    std::vector<Diag> posted_;
};

// ---------------------------------------------------------------- batches

// The statements of a batch: split at semicolons outside quotes and
// brackets, never at the second byte of a GBK character; blank ones dropped.
std::vector<std::string> SplitBatch(const std::string& text);
bool IsGbkLeadByte(unsigned char byte);
bool EqualsIgnoringCase(const std::string& a, const std::string& b);

// The recovery models the server holds now, {name: model}.
Json RecoveryJson(ServerState& server);

// What one statement of a batch gives, when the server model answers it.
struct ModelOutcome {
    SQLRETURN rc = SQL_SUCCESS;
    std::vector<Diag> diags;
    std::shared_ptr<const ResultSet> result;
    Json cut;                    // the file cut, or null
    const char* name = nullptr;  // for the journal's "matched"
};
// Answers ALTER DATABASE ... SET RECOVERY and DBCC SHRINKFILE (on the
// connection's database); false when the text is neither.
bool RunModelStatement(const Scenario& scenario, const std::string& database, const std::string& text,
                       ModelOutcome& outcome);

// On a connection whose link has dropped: posts 08S01 and gives true.
bool LinkDown(Stmt& stmt, Call& call);
bool LinkDown(Dbc& dbc, Call& call);
// The link drops now: posts 08S01, and what the batch still held is lost.
void DropLink(Stmt& stmt, Call& call);

// Copies text into an ODBC character buffer: at most bufferLength-1 bytes and
// a zero byte; returns true when all of it fitted.
bool PutText(const std::string& text, SQLCHAR* buffer, SQLLEN bufferLength);
// Reads a text argument given with its length (SQL_NTS: up to the zero byte).
std::optional<std::string> GetText(const SQLCHAR* text, SQLLEN length);

}  // namespace standin
