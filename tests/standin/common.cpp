// The journal, connection texts, handles and the call record.
#include "standin.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace standin {

// ---------------------------------------------------------------- journal

namespace {
// Guards the counter and stays held through the file append, so within one process the lines reach
// the file in the order of their "seq" numbers.
std::mutex journalMutex;
// Counted per process from 1, so two processes writing to the same file use the same numbers;
// "pid" together with "seq" tells their records apart.
uint64_t journalSeq = 0;
}  // namespace

// Stamps the caller's record in place, then appends it as one line of JSON. The stamps are set
// under the lock, so "seq" and "time_ms" are taken together.
void WriteJournal(Json& record)
{
    const char* path = std::getenv("STANDIN_JOURNAL");
    std::lock_guard<std::mutex> lock(journalMutex);
    record["seq"] = ++journalSeq;
    record["pid"] = static_cast<int64_t>(getpid());
    record["tid"] = static_cast<int64_t>(syscall(SYS_gettid));
    record["time_ms"] =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Without a path the record is still stamped and its number used up; only the file append is
    // left out.
    if (path == nullptr || *path == '\0') return;
    std::string line = record.dump() + "\n";
    // One locked append per record, so that threads, processes and a kill
    // never leave half a line behind another writer's.
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // The mutex covers the threads of this process; the file lock keeps out other processes that
    // append to the same path through this function.
    flock(fd, LOCK_EX);
    size_t done = 0;
    // write may accept fewer bytes than asked, so the loop goes on from the first byte not yet
    // written.
    while (done < line.size()) {
        ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    flock(fd, LOCK_UN);
    close(fd);
}

// ---------------------------------------------------------------- connection text

std::string Upper(std::string text)
{
    // Changes ASCII letters only and ignores the locale, so bytes of multi-byte characters pass
    // through as they are.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Splits "keyword=value;" pairs into a map keyed by the upper-case keyword. For example,
// "Server=a;PWD={x;}}y}" gives SERVER "a" and PWD "x;}y": inside braces a semicolon is plain text
// and "}}" stands for one brace.
std::map<std::string, std::string> ParseConnectionText(const std::string& text)
{
    std::map<std::string, std::string> attributes;
    size_t i = 0, n = text.size();
    while (i < n) {
        size_t equals = text.find('=', i), semicolon = text.find(';', i);
        // A semicolon ahead of the next '=' means that this piece has no '='. In "foo;UID=x" the
        // semicolon is at 3 and the '=' at 7, so scanning resumes at 4.
        if (equals == std::string::npos || (semicolon != std::string::npos && semicolon < equals)) {
            // An attribute without '=' carries nothing.
            if (semicolon == std::string::npos) break;
            i = semicolon + 1;
            continue;
        }
        std::string keyword = text.substr(i, equals - i);
        size_t first = keyword.find_first_not_of(' '), last = keyword.find_last_not_of(' ');
        // A keyword of nothing but spaces becomes empty, and its pair is dropped below once the
        // value has been skipped.
        keyword = first == std::string::npos ? "" : Upper(keyword.substr(first, last - first + 1));
        i = equals + 1;
        std::string value;
        // Braces quote only when they come directly after the '='; with a space in between, the
        // value is taken literally, space and braces included.
        if (i < n && text[i] == '{') {
            ++i;
            while (i < n) {
                if (text[i] == '}') {
                    if (i + 1 < n && text[i + 1] == '}') {
                        value += '}';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Text between the closing brace and the next semicolon is ignored.
            size_t next = text.find(';', i);
            i = next == std::string::npos ? n : next + 1;
        } else {
            size_t next = text.find(';', i);
            value = text.substr(i, next == std::string::npos ? std::string::npos : next - i);
            i = next == std::string::npos ? n : next + 1;
        }
        if (!keyword.empty()) attributes.emplace(keyword, value);  // the first one wins
    }
    return attributes;
}

// ---------------------------------------------------------------- handles

Handle::~Handle() { magic = 0; }

// Creates the four descriptors along with the statement, named after it, such as "stmt1.ard". Each
// points back to the statement, which is how ConnectionOf gets from a descriptor to the
// connection.
Stmt::Stmt(std::string id, Dbc* dbc) : Handle(kStmtMagic, std::move(id)), dbc(dbc)
{
    static const char* names[] = {"ard", "apd", "ird", "ipd"};
    for (int i = 0; i < 4; ++i) {
        // The parameter id has been moved from by now and hides the member, hence this->id.
        descs[i] = std::make_unique<Desc>(kDescMagic, this->id + "." + names[i]);
        descs[i]->stmt = this;
    }
}

Stmt::~Stmt() = default;

// From here on the list holds a pointer that DeleteStatements will delete, so a statement freed in
// another way must go through Remove first.
void Dbc::Add(Stmt* stmt)
{
    std::lock_guard<std::mutex> lock(stmtsMutex);
    stmts.push_back(stmt);
}

void Dbc::Remove(Stmt* stmt)
{
    std::lock_guard<std::mutex> lock(stmtsMutex);
    stmts.erase(std::remove(stmts.begin(), stmts.end(), stmt), stmts.end());
}

// Deletes the statements still registered and returns how many pending ones they had between them.
// The mutex is held while deleting, so a statement's destructor must not call Add, Remove or
// BusyFor, which lock it too.
int Dbc::DeleteStatements()
{
    std::lock_guard<std::mutex> lock(stmtsMutex);
    int cancelled = 0;
    for (Stmt* stmt : stmts) {
        cancelled += static_cast<int>(stmt->Pending());
        delete stmt;
    }
    stmts.clear();
    return cancelled;
}

// Tells whether a statement other than the given one holds the connection. It reads the stored
// flag, so UpdateHold has to run after a change to a statement's result, position or batch.
bool Dbc::BusyFor(const Stmt* stmt)
{
    std::lock_guard<std::mutex> lock(stmtsMutex);
    for (const Stmt* other : stmts)
        if (other != stmt && other->holds) return true;
    return false;
}

// A statement holds its connection while its default result set is not read past the end or
// results are pending. With 3 rows, position 3 still counts as unread and position 4 does not.
void UpdateHold(Stmt& stmt)
{
    const bool unread =
        stmt.result && stmt.defaultResultSet && stmt.position <= static_cast<long>(stmt.result->rows.size());
    stmt.holds = unread || stmt.Pending() > 0;
}

// Turns a raw handle into its type, or null when it is null or carries another magic. The cast
// goes through Handle first, which matches the Handle pointer that SQLAllocHandle gives out.
template <typename T>
static T* As(SQLHANDLE handle, uint32_t magic)
{
    auto* h = static_cast<Handle*>(handle);
    if (h == nullptr || h->magic != magic) return nullptr;
    return static_cast<T*>(h);
}

Env* AsEnv(SQLHANDLE handle) { return As<Env>(handle, kEnvMagic); }
Dbc* AsDbc(SQLHANDLE handle) { return As<Dbc>(handle, kDbcMagic); }
Stmt* AsStmt(SQLHANDLE handle) { return As<Stmt>(handle, kStmtMagic); }

// The type the caller names must agree with the magic in the handle: a statement passed as
// SQL_HANDLE_DBC gives null.
Handle* AsHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    switch (type) {
    case SQL_HANDLE_ENV:
        return AsEnv(handle);
    case SQL_HANDLE_DBC:
        return AsDbc(handle);
    case SQL_HANDLE_STMT:
        return AsStmt(handle);
    case SQL_HANDLE_DESC:
        return As<Desc>(handle, kDescMagic);
    default:
        return nullptr;
    }
}

// Each prefix has its own counter, so the first ids are "env1", "dbc1" and "stmt1". Numbers are
// not reused after a handle is freed.
std::string NextId(const char* prefix)
{
    static std::mutex mutex;
    static std::map<std::string, uint64_t> counters;
    std::lock_guard<std::mutex> lock(mutex);
    return prefix + std::to_string(++counters[prefix]);
}

// ---------------------------------------------------------------- calls

Call::Call(const char* function, Handle* handle, bool diagnosticCall) : handle_(handle), diagnosticCall_(diagnosticCall)
{
    record_["fn"] = function;
    record_["handle"] = handle ? Json(handle->id) : Json(nullptr);
    // An ordinary call starts with an empty diagnostics list. Diagnostic calls leave it alone,
    // since they are there to read what the call before them posted.
    if (handle && !diagnosticCall) handle->diags.clear();
}

// Keeps the record twice: in posted_ for this call's journal line, and on the handle, where
// SQLGetDiagRec finds it. Without a handle, only the journal gets it.
void Call::Post(const Diag& diag)
{
    posted_.push_back(diag);
    if (handle_) handle_->diags.push_back(diag);
}

void Call::Post(const std::string& state, SQLINTEGER native, const std::string& message)
{
    Post(Diag{state, native, message});
}

void Call::PostAll(const std::vector<Diag>& diags)
{
    for (const auto& diag : diags) Post(diag);
}

// Holds the call up as the scenario asks. A "wait" line is journaled before the pause, so a reader
// of the journal can tell that the call has begun and is being held.
void Call::Wait(const Answer& answer)
{
    if (answer.delayMs <= 0 && !answer.hang && answer.releaseFile.empty()) return;
    Json wait;
    wait["fn"] = "wait";
    wait["call"] = record_["fn"];
    wait["handle"] = record_["handle"];
    wait["delay_ms"] = answer.delayMs;
    wait["hang"] = answer.hang;
    if (!answer.releaseFile.empty()) wait["release_file"] = answer.releaseFile;
    WriteJournal(wait);
    // A hanging answer never returns, so the call's own journal line is never written.
    if (answer.hang) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    // Polls until the release file exists; the delay, if there is one, starts only after that.
    while (!answer.releaseFile.empty() && access(answer.releaseFile.c_str(), F_OK) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
}

// Waits, posts the scripted records and gives the scripted return code, or SQL_SUCCESS without
// one. The caller still has to pass the code to Return, which writes the journal line.
SQLRETURN Call::Play(const Answer& answer)
{
    Wait(answer);
    PostAll(answer.diagnostics);
    return answer.rc.value_or(SQL_SUCCESS);
}

// Journals the text along with the length exactly as passed, so a null pointer, SQL_NTS and an
// explicit length can be told apart later.
std::optional<std::string> Call::TextArgument(const SQLCHAR* text, SQLLEN length)
{
    std::optional<std::string> value = GetText(text, length);
    record_["text"] = value ? Bytes(*value) : Json(nullptr);
    record_["text_length"] = length;
    return value;
}

// Ends the call by writing its journal line, so it comes last on each path. A diagnostic call
// leaves lastRc alone, so SQL_DIAG_RETURNCODE keeps reporting the call before it.
SQLRETURN Call::Return(SQLRETURN rc)
{
    record_["rc"] = rc;
    if (!posted_.empty()) {
        Json list = Json::array();
        for (const auto& diag : posted_)
            list.push_back({{"state", diag.state}, {"native", diag.native}, {"message", Bytes(diag.message)}});
        record_["posted"] = std::move(list);
    }
    if (handle_ && !diagnosticCall_) handle_->lastRc = rc;
    WriteJournal(record_);
    return rc;
}

namespace {
const char kLinkFailure[] = "[standin]Communication link failure";
}  // namespace

// Posts 08S01 when the link was dropped earlier; the caller then has to return an error itself.
// The flag stays set until SQLDisconnect succeeds.
bool LinkDown(Dbc& dbc, Call& call)
{
    if (!dbc.dead) return false;
    call.Post("08S01", 0, kLinkFailure);
    return true;
}

bool LinkDown(Stmt& stmt, Call& call) { return LinkDown(*stmt.dbc, call); }

// Marks the whole connection dead, so LinkDown is true for its other statements too, but discards
// the batch, result and row count of this statement alone.
void DropLink(Stmt& stmt, Call& call)
{
    stmt.dbc->dead = true;
    call.Post("08S01", 0, kLinkFailure);
    stmt.batch.clear();
    stmt.nextStatement = 0;
    stmt.result.reset();
    stmt.rowCount = -1;
}

// Copies with a terminating zero and tells whether the whole text fitted. "master" into 4 bytes
// gives "mas" and false; 7 bytes are enough. A null buffer counts as fitting, so asking only for
// the length raises no truncation warning.
bool PutText(const std::string& text, SQLCHAR* buffer, SQLLEN bufferLength)
{
    if (buffer == nullptr) return true;
    if (bufferLength <= 0) return false;
    size_t room = static_cast<size_t>(bufferLength) - 1;
    size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return text.size() <= room;
}

// Null gives no value, which callers can tell from an empty text. A negative length other than
// SQL_NTS gives an empty text.
std::optional<std::string> GetText(const SQLCHAR* text, SQLLEN length)
{
    if (text == nullptr) return std::nullopt;
    const char* p = reinterpret_cast<const char*>(text);
    if (length == SQL_NTS) return std::string(p);
    if (length < 0) return std::string();
    return std::string(p, static_cast<size_t>(length));
}

}  // namespace standin
