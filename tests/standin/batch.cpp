// How the server takes a batch apart, and the statements of the log shrink
// that the server model answers: ALTER DATABASE ... SET RECOVERY and
// DBCC SHRINKFILE.
#include "standin.h"

#include <algorithm>
#include <filesystem>

namespace standin {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string Trimmed(const std::string& text)
{
    // Blank text makes first meet last and gives an empty string, which SplitBatch relies on to
    // drop empty statements.
    size_t first = 0, last = text.size();
    while (first < last && IsSpace(text[first])) ++first;
    while (last > first && IsSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Takes an unsigned char because a plain char may be signed, and then the test for 0x80 and above
// could not match. Those high bytes count as part of a word, so non-ASCII text in a bare name does
// not end it.
bool IsWordByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
           c == '#' || c == '$' || c >= 0x80;
}

// Reads the tokens of one statement; every reader skips the blanks before
// its token and gives nothing (moving nowhere) when the token is not there.
class Reader {
public:
    // Keeps a reference to the text, not a copy, so the string must outlive the reader.
    explicit Reader(const std::string& text) : text_(text) {}

    bool AtEnd()
    {
        Skip();
        return i_ == text_.size();
    }

    // A keyword, in any letter case, standing as a word of its own.
    bool Keyword(const char* keyword)
    {
        Skip();
        size_t n = std::char_traits<char>::length(keyword);
        if (i_ + n > text_.size() || !EqualsIgnoringCase(text_.substr(i_, n), keyword)) return false;
        // The byte after the keyword must not continue the word: FULL is not read from "FULLY",
        // while "SHRINKFILE(" still gives SHRINKFILE.
        if (i_ + n < text_.size() && IsWordByte(static_cast<unsigned char>(text_[i_ + n]))) return false;
        i_ += n;
        return true;
    }

    bool Punctuation(char c)
    {
        Skip();
        if (i_ == text_.size() || text_[i_] != c) return false;
        ++i_;
        return true;
    }

    // A bare name, or one in brackets with "]]" for "]".
    std::optional<std::string> Name()
    {
        Skip();
        // An empty pair of brackets gives an empty name, not a missing one; an unclosed bracket
        // gives nothing.
        if (i_ < text_.size() && text_[i_] == '[') return Quoted(']', 1);
        size_t start = i_;
        while (i_ < text_.size() && IsWordByte(static_cast<unsigned char>(text_[i_]))) ++i_;
        if (i_ == start) return std::nullopt;
        return text_.substr(start, i_ - start);
    }

    // 'text' or N'text', with "''" for "'".
    std::optional<std::string> String()
    {
        Skip();
        // The N is looked past but not consumed until a quote is seen after it, so a bare name
        // such as New_log is left whole for Name().
        size_t skip = 0;
        if (i_ < text_.size() && (text_[i_] == 'N' || text_[i_] == 'n')) skip = 1;
        if (i_ + skip >= text_.size() || text_[i_ + skip] != '\'') return std::nullopt;
        return Quoted('\'', skip + 1);
    }

    std::optional<int64_t> Integer()
    {
        Skip();
        size_t start = i_;
        int64_t value = 0;
        // The bound ends the loop before value can overflow. If digits are left over, the next
        // check sees one of them as a word byte and refuses the number.
        while (i_ < text_.size() && text_[i_] >= '0' && text_[i_] <= '9' && value < (int64_t{1} << 40))
            value = value * 10 + (text_[i_++] - '0');
        // Digits that run into a word are no number: for "12ab" the position goes back to the 1,
        // and ShrinkFile can then read the whole of it as a name.
        if (i_ == start || (i_ < text_.size() && IsWordByte(static_cast<unsigned char>(text_[i_])))) {
            i_ = start;
            return std::nullopt;
        }
        return value;
    }

private:
    void Skip()
    {
        while (i_ < text_.size() && IsSpace(text_[i_])) ++i_;
    }

    // The text up to the closing character, the opening ones skipped; a
    // doubled closing character stands for itself.
    std::optional<std::string> Quoted(char close, size_t opening)
    {
        // Scans with its own index and moves i_ only once the closing character is found, so an
        // unclosed part leaves the reader at its opening.
        size_t j = i_ + opening;
        std::string value;
        while (j < text_.size()) {
            unsigned char c = static_cast<unsigned char>(text_[j]);
            // A two-byte GBK character is copied whole, because its second byte may have the value
            // of ']' and would otherwise end a bracketed name too early.
            if (IsGbkLeadByte(c) && j + 1 < text_.size()) {
                value += text_.substr(j, 2);
                j += 2;
                continue;
            }
            if (text_[j] == close) {
                // For [a]]b] the first ']' is followed by another, so one goes into the value and
                // both are passed; the last one stands alone and ends it, giving a]b.
                if (j + 1 < text_.size() && text_[j + 1] == close) {
                    value += close;
                    j += 2;
                    continue;
                }
                i_ = j + 1;
                return value;
            }
            value += text_[j++];
        }
        return std::nullopt;
    }

    const std::string& text_;
    size_t i_ = 0;
};

const char kServer[] = "[standin][SQL Server]";

// Returns a pointer into server.recovery, or null when the name is not listed. The caller holds
// server.mutex for the search and for as long as it uses the pointer.
std::string* FindModel(ServerState& server, const std::string& name)
{
    for (auto& [database, model] : server.recovery)
        if (EqualsIgnoringCase(database, name)) return &model;
    return nullptr;
}

// ALTER DATABASE <name> SET RECOVERY SIMPLE|FULL|BULK_LOGGED [WITH NO_WAIT]
bool AlterRecovery(const Scenario& scenario, const std::string& text, ModelOutcome& outcome)
{
    Reader reader(text);
    if (!reader.Keyword("ALTER") || !reader.Keyword("DATABASE")) return false;
    std::optional<std::string> name = reader.Name();
    if (!name || !reader.Keyword("SET") || !reader.Keyword("RECOVERY")) return false;
    // A keyword that does not match consumes no word, so the three can be tried in turn at the
    // same place.
    const char* model = reader.Keyword("SIMPLE")        ? "SIMPLE"
                        : reader.Keyword("FULL")        ? "FULL"
                        : reader.Keyword("BULK_LOGGED") ? "BULK_LOGGED"
                                                        : nullptr;
    if (model == nullptr) return false;
    if (reader.Keyword("WITH") && !reader.Keyword("NO_WAIT")) return false;
    if (!reader.AtEnd()) return false;

    // Up to here a false return leaves outcome untouched, so another handler can try the text.
    // From here on the statement is taken and the result is true, even when it fails with an
    // error.
    outcome.name = "alter_database";
    ServerState& server = *scenario.server;
    // Held to the end of the function, since the model is written through a pointer into the
    // shared list.
    std::lock_guard<std::mutex> lock(server.mutex);
    std::string* current = FindModel(server, *name);
    // Without a list of databases every name is known.
    if (current == nullptr && !scenario.databases) {
        // The FULL set here is replaced by the requested model below; the entry is needed so that
        // there is something to write to.
        server.recovery.emplace_back(*name, "FULL");
        current = &server.recovery.back().second;
    }
    if (current == nullptr) {
        outcome.rc = SQL_ERROR;
        outcome.diags.push_back({"42000", 5011,
                                 kServer + std::string("User does not have permission to alter database '") + *name +
                                     "', the database does not exist, or the database is not in a state that "
                                     "allows access checks."});
        outcome.diags.push_back({"42000", 5069, kServer + std::string("ALTER DATABASE statement failed.")});
        return true;
    }
    *current = model;
    return true;
}

// Bytes to 8192-byte pages, rounded up: 8192 gives 1, 8193 gives 16384 / 8192 = 2, and 0 gives 0.
int64_t Pages(int64_t bytes) { return (bytes + 8191) / 8192; }

// Builds the one-row result of a shrink. Cells belong to columns by position, so the list of
// values below must keep the order of the column table.
std::shared_ptr<const ResultSet> ShrinkResult(int64_t dbid, int64_t fileid, int64_t current, int64_t minimum,
                                              int64_t used, int64_t estimated)
{
    auto result = std::make_shared<ResultSet>();
    const struct {
        const char* name;
        SQLSMALLINT type;
        SQLULEN size;
    } columns[] = {{"DbId", SQL_SMALLINT, 5},        {"FileId", SQL_SMALLINT, 5},
                   {"CurrentSize", SQL_INTEGER, 10}, {"MinimumSize", SQL_INTEGER, 10},
                   {"UsedPages", SQL_INTEGER, 10},   {"EstimatedPages", SQL_INTEGER, 10}};
    for (const auto& c : columns) {
        Column column;
        column.name = c.name;
        column.type = c.type;
        column.size = c.size;
        column.nullable = SQL_NULLABLE;
        result->columns.push_back(column);
    }
    std::vector<Cell> row;
    for (int64_t value : {dbid, fileid, current, minimum, used, estimated}) {
        Cell cell;
        cell.kind = Cell::Kind::Int;
        cell.i = value;
        row.push_back(cell);
    }
    result->rows.push_back(std::move(row));
    return result;
}

// DBCC SHRINKFILE (<file> [, <size MB>] [, TRUNCATEONLY|NOTRUNCATE]) [WITH NO_INFOMSGS],
// the file named N'...', '...', bare or by its id.
bool ShrinkFile(const Scenario& scenario, const std::string& databaseName, const std::string& text,
                ModelOutcome& outcome)
{
    Reader reader(text);
    if (!reader.Keyword("DBCC") || !reader.Keyword("SHRINKFILE") || !reader.Punctuation('(')) return false;
    std::optional<std::string> logical = reader.String();
    std::optional<int64_t> fileid;
    // The number is tried before the bare name, because Name() accepts digits too and would take
    // file id 2 as a file called "2".
    if (!logical) fileid = reader.Integer();
    if (!logical && !fileid) logical = reader.Name();
    if (!logical && !fileid) return false;
    std::optional<int64_t> targetMb;
    bool truncateOnly = false, noTruncate = false;
    if (reader.Punctuation(',')) {
        targetMb = reader.Integer();
        // An option follows either in place of the size, as in (f, TRUNCATEONLY), or after a
        // second comma, as in (f, 10, NOTRUNCATE). With (f, 10) neither holds and the closing
        // parenthesis comes next.
        if (!targetMb || reader.Punctuation(',')) {
            truncateOnly = reader.Keyword("TRUNCATEONLY");
            noTruncate = !truncateOnly && reader.Keyword("NOTRUNCATE");
            if (!truncateOnly && !noTruncate) return false;
        }
    }
    if (!reader.Punctuation(')')) return false;
    bool infoMessages = true;
    if (reader.Keyword("WITH")) {
        if (!reader.Keyword("NO_INFOMSGS")) return false;
        infoMessages = false;
    }
    if (!reader.AtEnd()) return false;

    outcome.name = "shrinkfile";
    const Database* database = scenario.FindDatabase(databaseName);
    // Stays null when the database or the file is unknown. Past the check below, both database and
    // file are therefore set.
    const DatabaseFile* file = nullptr;
    if (database)
        for (const auto& candidate : database->files)
            if (fileid ? candidate.fileid == *fileid : EqualsIgnoringCase(candidate.name, *logical)) file = &candidate;
    if (file == nullptr) {
        const std::string named = logical ? *logical : std::to_string(*fileid);
        outcome.rc = SQL_ERROR;
        outcome.diags.push_back({"42000", 8985,
                                 kServer + std::string("Could not locate file '") + named + "' for database '" +
                                     databaseName +
                                     "' in sys.database_files. The file either does not exist, or was dropped."});
        return true;
    }

    std::error_code error;
    // The error_code form reports an unreadable file instead of throwing; its size then counts as
    // 0 and no cut is tried.
    const auto onDisk = std::filesystem::file_size(file->path, error);
    int64_t size = error ? 0 : static_cast<int64_t>(onDisk);
    // A log gives its space back only while nothing keeps it: in SIMPLE recovery.
    bool releases = file->shrinkTo.has_value() && !noTruncate && !error;
    // The lock covers just the look at the model and is released before the file is resized. A log
    // whose database has no entry in the list is not cut.
    if (releases && file->IsLog()) {
        std::lock_guard<std::mutex> lock(scenario.server->mutex);
        std::string* model = FindModel(*scenario.server, databaseName);
        releases = model != nullptr && *model == "SIMPLE";
    }
    if (releases) {
        int64_t target = *file->shrinkTo;
        // The larger limit wins: with shrinkTo at 1048576 bytes and a requested size of 10 MB, the
        // target is 10485760. TRUNCATEONLY ignores the requested size.
        if (targetMb && !truncateOnly) target = std::max(target, *targetMb * 1024 * 1024);
        // A target at or above the present size changes nothing, so a shrink never makes the file
        // grow.
        if (target < size) {
            std::filesystem::resize_file(file->path, static_cast<uintmax_t>(target), error);
            // Recorded whenever a resize was tried. If it failed, the error text is added and size
            // keeps its old value, so the result set reports the file as uncut.
            Json cut = {{"path", Bytes(file->path)}, {"size", target}};
            if (error)
                cut["error"] = error.message();
            else
                size = target;
            outcome.cut = std::move(cut);
        }
    }
    const int64_t current = Pages(size);
    // The smallest size the file could have, capped at what it has now. After a cut to 10485760
    // bytes with shrinkTo at 1048576, current is 1280 pages and least is 128.
    const int64_t least = file->shrinkTo ? std::min(current, Pages(*file->shrinkTo)) : current;
    outcome.result = ShrinkResult(database->dbid, file->fileid, current, least, least, least);
    if (infoMessages) {
        outcome.rc = SQL_SUCCESS_WITH_INFO;
        outcome.diags.push_back({"01000", 2528,
                                 kServer + std::string("DBCC execution completed. If DBCC printed error messages, "
                                                       "contact your system administrator.")});
    }
    return true;
}

}  // namespace

// Splits at semicolons outside quotes and brackets. The pieces come back trimmed, without their
// semicolon and with the quoting left as written; empty ones are dropped.
std::vector<std::string> SplitBatch(const std::string& text)
{
    std::vector<std::string> statements;
    std::string current;
    char closing = 0;  // the quote or bracket that ends the part we are in
    auto finish = [&] {
        std::string statement = Trimmed(current);
        if (!statement.empty()) statements.push_back(std::move(statement));
        current.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both bytes are copied unexamined, since the second byte of a GBK character may look like
        // '[' or ']' and would upset the tracking of brackets.
        if (IsGbkLeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        if (closing == 0) {
            if (c == ';') {
                finish();
                continue;
            }
            if (c == '\'' || c == '"') closing = c;
            if (c == '[') closing = ']';
        } else if (c == closing) {
            // "]]" inside brackets stands for "]"; "''" and '""' leave the
            // quote and enter it again.
            if (closing == ']' && i + 1 < text.size() && text[i + 1] == ']') {
                // Adds the first bracket here and the second at the end of the loop, so "]]" stays
                // doubled for Reader to resolve later.
                current += c;
                ++i;
            } else {
                closing = 0;
            }
        }
        current += c;
    }
    // The last statement needs no semicolon. A quote or bracket left open keeps the rest of the
    // text in this one statement.
    finish();
    return statements;
}

Json RecoveryJson(ServerState& server)
{
    std::lock_guard<std::mutex> lock(server.mutex);
    // Made an object at once, so that an empty list gives {} and not null.
    Json models = Json::object();
    // JSON keys are text: a name that is no UTF-8 goes in as "hex:" and its bytes.
    for (const auto& [database, model] : server.recovery)
        models[IsValidUtf8(database) ? database : "hex:" + Hex(database.data(), database.size())] = model;
    return models;
}

bool RunModelStatement(const Scenario& scenario, const std::string& database, const std::string& text,
                       ModelOutcome& outcome)
{
    // ShrinkFile is tried only when the text is no ALTER DATABASE it knows; false means neither
    // took it. The database argument serves the shrink alone, as ALTER DATABASE names its own.
    return AlterRecovery(scenario, text, outcome) || ShrinkFile(scenario, database, text, outcome);
}

}  // namespace standin
