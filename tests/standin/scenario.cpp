// Reading the scenario file. Every key is checked, so that a misspelt key
// fails the connect loudly instead of being ignored.
#include "standin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace standin {

namespace {

// Refuses a value that is no object or has a key outside the list. The where text is the path
// within the scenario, such as scenario.statements[0], so that the message points to the spot. The
// parsers call this before they look up keys, and they read on as if the check had passed, so Fail
// must not return.
void CheckKeys(const Json& object, const std::string& where, std::initializer_list<const char*> allowed)
{
    if (!object.is_object()) Fail(where, "must be an object");
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char* key : allowed) known = known || it.key() == key;
        if (!known) Fail(where, "unknown key \"" + it.key() + "\"");
    }
}

// The JSON library stores 5.0 as a floating-point number, so it is refused here, as are true and
// "5".
int64_t ParseInt(const Json& value, const std::string& where)
{
    if (!value.is_number_integer()) Fail(where, "must be an integer");
    return value.get<int64_t>();
}

bool ParseBool(const Json& value, const std::string& where)
{
    if (!value.is_boolean()) Fail(where, "must be true or false");
    return value.get<bool>();
}

// Tells an object that spells out bytes from one with named fields. ParseScenario needs this for
// databases, where either kind of object may stand.
bool IsBytesObject(const Json& value)
{
    return value.is_object() && (value.contains("hex") || value.contains("repeat"));
}

// The state is required; a missing native code or message leaves the default of Diag.
Diag ParseDiag(const Json& value, const std::string& where)
{
    CheckKeys(value, where, {"state", "native", "message"});
    Diag diag;
    // The type is tested before the string is taken, so a number given as the state fails with the
    // path in the message and not with the library's own type error.
    if (!value.contains("state") || !value["state"].is_string() || value["state"].get<std::string>().size() != 5)
        Fail(where + ".state", "must be a five-character SQLSTATE");
    diag.state = value["state"].get<std::string>();
    if (value.contains("native")) diag.native = static_cast<SQLINTEGER>(ParseInt(value["native"], where + ".native"));
    if (value.contains("message")) diag.message = BytesOf(value["message"], where + ".message");
    return diag;
}

// ParseAnswer checks against this list. Objects that hold further keys next to an answer repeat
// these five in lists of their own, in the statement, browse, attribute, connect and shrink
// parsers, so a new answer key has to be added there too.
const std::initializer_list<const char*> kAnswerKeys = {"rc", "diagnostics", "delay_ms", "hang", "release_file"};

// Reads the answer keys of an object whose other keys the caller checks.
Answer ParseAnswerKeys(const Json& value, const std::string& where)
{
    Answer answer;
    // A missing rc leaves the field empty, which is not the same as code 0: Fetch and SQLGetData
    // then keep their natural outcome.
    if (value.contains("rc")) {
        int64_t rc = ParseInt(value["rc"], where + ".rc");
        // SQLRETURN has 16 bits. Without this test 65536 would turn into 0, which is SQL_SUCCESS.
        if (rc < -32768 || rc > 32767) Fail(where + ".rc", "out of range");
        answer.rc = static_cast<SQLRETURN>(rc);
    }
    if (value.contains("diagnostics")) {
        const Json& list = value["diagnostics"];
        if (!list.is_array()) Fail(where + ".diagnostics", "must be an array");
        for (size_t i = 0; i < list.size(); ++i)
            answer.diagnostics.push_back(ParseDiag(list[i], where + ".diagnostics[" + std::to_string(i) + "]"));
    }
    if (value.contains("delay_ms")) {
        answer.delayMs = ParseInt(value["delay_ms"], where + ".delay_ms");
        if (answer.delayMs < 0) Fail(where + ".delay_ms", "must not be negative");
    }
    if (value.contains("hang")) answer.hang = ParseBool(value["hang"], where + ".hang");
    if (value.contains("release_file")) {
        const Json& path = value["release_file"];
        // The tests run from left to right, so the first character is looked at only when the
        // string has one.
        if (!path.is_string() || path.get<std::string>().empty() || path.get<std::string>()[0] != '/')
            Fail(where + ".release_file", "must be an absolute Unix path");
        answer.releaseFile = path.get<std::string>();
    }
    return answer;
}

Answer ParseAnswer(const Json& value, const std::string& where)
{
    CheckKeys(value, where, kAnswerKeys);
    return ParseAnswerKeys(value, where);
}

// JSON keys are strings, so the call number is read from the text: "2" stands for the second call.
std::map<int, Answer> ParseCalls(const Json& value, const std::string& where)
{
    if (!value.is_object()) Fail(where, "must be an object keyed by call number");
    std::map<int, Answer> calls;
    for (auto it = value.begin(); it != value.end(); ++it) {
        char* end = nullptr;
        long number = std::strtol(it.key().c_str(), &end, 10);
        // strtol gives 0 for text that is no number and stops at the first odd character. The end
        // pointer catches "2x", and the lower bound catches "0" and "-1".
        if (it.key().empty() || *end != '\0' || number < 1)
            Fail(where, "key \"" + it.key() + "\" is no call number (1, 2, ...)");
        calls[static_cast<int>(number)] = ParseAnswer(it.value(), where + "." + it.key());
    }
    return calls;
}

Matcher ParseMatcher(const Json& value, const std::string& where)
{
    bool hasText = value.contains("text"), hasContains = value.contains("contains");
    // The two flags are equal both when neither key is given and when both are, so one comparison
    // refuses either case.
    if (hasText == hasContains) Fail(where, "needs exactly one of \"text\" and \"contains\"");
    Matcher matcher;
    matcher.contains = hasContains;
    matcher.text = BytesOf(value[hasText ? "text" : "contains"], where + (hasText ? ".text" : ".contains"));
    return matcher;
}

// Fills the cell from a JSON value, which decides the cell's kind by its own type. The column's
// type plays no part here; it comes in when SQLGetData converts the cell.
void ParseScalarCell(const Json& value, Cell& cell, const std::string& where)
{
    if (value.is_null()) {
        cell.kind = Cell::Kind::Null;
    } else if (value.is_boolean()) {
        // True and false become 1 and 0, so they convert like other integers.
        cell.kind = Cell::Kind::Int;
        cell.i = value.get<bool>() ? 1 : 0;
    } else if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
        // Beyond INT64_MAX the number does not fit the signed field, so the nearest double is
        // kept: 18446744073709551615 becomes 18446744073709551616. This test must come before the
        // next one, because the library counts unsigned numbers as integers too.
        cell.kind = Cell::Kind::Float;
        cell.d = static_cast<double>(value.get<uint64_t>());
    } else if (value.is_number_integer()) {
        cell.kind = Cell::Kind::Int;
        cell.i = value.get<int64_t>();
    } else if (value.is_number_float()) {
        cell.kind = Cell::Kind::Float;
        cell.d = value.get<double>();
    } else if (value.is_string() || IsBytesObject(value)) {
        cell.kind = Cell::Kind::Bytes;
        cell.bytes = BytesOf(value, where);
    } else {
        Fail(where, "must be null, a number, a string or a byte value");
    }
}

// A cell is either a plain value or an object, which adds settings for SQLGetData to one source of
// data.
Cell ParseCell(const Json& value, const std::string& where)
{
    Cell cell;
    if (!value.is_object()) {
        ParseScalarCell(value, cell, where);
        return cell;
    }
    CheckKeys(value, where, {"value", "hex", "repeat", "count", "no_total", "calls"});
    // Each contains adds 0 or 1, so a cell with both "value" and "hex" counts 2 and one with
    // neither source counts 0; both are refused. "count" is no source by itself.
    int sources = value.contains("value") + value.contains("hex") + value.contains("repeat");
    if (sources != 1) Fail(where, "needs exactly one of \"value\", \"hex\" and \"repeat\"");
    if (value.contains("value")) {
        if (value["value"].is_object()) Fail(where + ".value", "must be null, a number or a string");
        ParseScalarCell(value["value"], cell, where + ".value");
    } else {
        // Passes on the byte keys alone, so BytesOf does not get to see "no_total" or "calls".
        Json bytes = Json::object();
        for (const char* key : {"hex", "repeat", "count"})
            if (value.contains(key)) bytes[key] = value[key];
        cell.kind = Cell::Kind::Bytes;
        cell.bytes = BytesOf(bytes, where);
    }
    // Stays unset when the key is missing, and SQLGetData then uses the column's setting. An
    // explicit false overrides a column that has true.
    if (value.contains("no_total")) cell.noTotal = ParseBool(value["no_total"], where + ".no_total");
    if (value.contains("calls")) cell.calls = ParseCalls(value["calls"], where + ".calls");
    return cell;
}

Column ParseColumn(const Json& value, const std::string& where)
{
    Column column;
    // A column that is not an object gives just the name; its other fields keep their defaults.
    if (!value.is_object()) {
        column.name = BytesOf(value, where);
        return column;
    }
    CheckKeys(value, where, {"name", "type", "size", "digits", "nullable", "no_total", "describe"});
    if (value.contains("name")) column.name = BytesOf(value["name"], where + ".name");
    if (value.contains("type")) column.type = static_cast<SQLSMALLINT>(ParseInt(value["type"], where + ".type"));
    if (value.contains("size")) {
        int64_t size = ParseInt(value["size"], where + ".size");
        if (size < 0) Fail(where + ".size", "must not be negative");
        column.size = static_cast<SQLULEN>(size);
    }
    if (value.contains("digits"))
        column.digits = static_cast<SQLSMALLINT>(ParseInt(value["digits"], where + ".digits"));
    if (value.contains("nullable"))
        column.nullable = static_cast<SQLSMALLINT>(ParseInt(value["nullable"], where + ".nullable"));
    if (value.contains("no_total")) column.noTotal = ParseBool(value["no_total"], where + ".no_total");
    if (value.contains("describe")) column.describe = ParseAnswer(value["describe"], where + ".describe");
    return column;
}

// Reads a scripted statement or, with fallback set, the statement fallback. The fallback has no
// matcher, so "text" or "contains" in it fails as an unknown key.
StatementScript ParseStatement(const Json& value, const std::string& where, bool fallback)
{
    if (fallback)
        CheckKeys(value, where,
                  {"rc", "diagnostics", "delay_ms", "hang", "release_file", "prepare", "row_count", "columns", "rows",
                   "fetch_calls"});
    else
        CheckKeys(value, where,
                  {"text", "contains", "rc", "diagnostics", "delay_ms", "hang", "release_file", "prepare", "row_count",
                   "columns", "rows", "fetch_calls"});
    StatementScript script;
    if (!fallback) script.match = ParseMatcher(value, where);
    // The answer's keys stand in the same object as "columns" and the others, so ParseAnswerKeys
    // is called here. ParseAnswer would check the keys again and refuse those.
    script.execute = ParseAnswerKeys(value, where);
    if (value.contains("prepare")) script.prepare = ParseAnswer(value["prepare"], where + ".prepare");
    if (value.contains("row_count"))
        script.rowCount = static_cast<SQLLEN>(ParseInt(value["row_count"], where + ".row_count"));
    if (value.contains("rows") && !value.contains("columns")) Fail(where, "\"rows\" needs \"columns\"");
    // Without "columns" the result stays null, and a fetch gets a cursor or sequence error. With
    // "columns" but no "rows" there is an empty result set, whose first fetch gives SQL_NO_DATA.
    if (value.contains("columns")) {
        auto result = std::make_shared<ResultSet>();
        const Json& columns = value["columns"];
        if (!columns.is_array() || columns.empty()) Fail(where + ".columns", "must be a non-empty array");
        for (size_t i = 0; i < columns.size(); ++i)
            result->columns.push_back(ParseColumn(columns[i], where + ".columns[" + std::to_string(i) + "]"));
        if (value.contains("rows")) {
            const Json& rows = value["rows"];
            if (!rows.is_array()) Fail(where + ".rows", "must be an array of rows");
            for (size_t r = 0; r < rows.size(); ++r) {
                std::string rowWhere = where + ".rows[" + std::to_string(r) + "]";
                // SQLGetData checks a column number against the columns and then indexes the row
                // with it, so a shorter row would be read past its end.
                if (!rows[r].is_array() || rows[r].size() != columns.size())
                    Fail(rowWhere, "must be an array of " + std::to_string(columns.size()) + " values");
                std::vector<Cell> row;
                for (size_t c = 0; c < columns.size(); ++c)
                    row.push_back(ParseCell(rows[r][c], rowWhere + "[" + std::to_string(c) + "]"));
                result->rows.push_back(std::move(row));
            }
        }
        script.result = std::move(result);
    }
    if (value.contains("fetch_calls")) script.fetchCalls = ParseCalls(value["fetch_calls"], where + ".fetch_calls");
    return script;
}

BrowseScript ParseBrowse(const Json& value, const std::string& where, bool fallback)
{
    if (fallback)
        CheckKeys(value, where, {"rc", "diagnostics", "delay_ms", "hang", "release_file", "answer"});
    else
        CheckKeys(value, where,
                  {"text", "contains", "rc", "diagnostics", "delay_ms", "hang", "release_file", "answer"});
    BrowseScript script;
    if (!fallback) script.match = ParseMatcher(value, where);
    script.answer = ParseAnswerKeys(value, where);
    // Unlike other answers, this one gets a return code here if the scenario gives none:
    // SQL_NEED_DATA for a matched request, so that browsing goes on, and SQL_ERROR for the
    // fallback.
    if (!script.answer.rc) script.answer.rc = fallback ? SQL_ERROR : SQL_NEED_DATA;
    if (value.contains("answer")) script.out = BytesOf(value["answer"], where + ".answer");
    return script;
}

std::map<SQLINTEGER, AttributeScript> ParseAttributes(const Json& value, const std::string& where)
{
    if (!value.is_object()) Fail(where, "must be an object keyed by attribute number");
    std::map<SQLINTEGER, AttributeScript> attributes;
    for (auto it = value.begin(); it != value.end(); ++it) {
        std::string at = where + "." + it.key();
        char* end = nullptr;
        long number = std::strtol(it.key().c_str(), &end, 10);
        // Unlike call numbers, attribute numbers have no lower bound here; the text just has to be
        // a whole number.
        if (it.key().empty() || *end != '\0') Fail(where, "key \"" + it.key() + "\" is no attribute number");
        CheckKeys(it.value(), at, {"set", "get", "initial"});
        AttributeScript script;
        if (it.value().contains("set")) {
            const Json& set = it.value()["set"];
            // The set answer may hold a "value" next to the answer keys, so it has its own key
            // list. The get answer below is a plain answer.
            CheckKeys(set, at + ".set", {"rc", "diagnostics", "delay_ms", "hang", "release_file", "value"});
            script.set = ParseAnswerKeys(set, at + ".set");
            if (set.contains("value")) script.setValue = ParseInt(set["value"], at + ".set.value");
        }
        if (it.value().contains("get")) script.get = ParseAnswer(it.value()["get"], at + ".get");
        if (it.value().contains("initial")) {
            const Json& initial = it.value()["initial"];
            // An integer stays a JSON integer and other values go through BytesOf into a JSON
            // string, so the stored type shows which kind the attribute has.
            if (initial.is_number_integer())
                script.initial = initial;
            else
                script.initial = Json(BytesOf(initial, at + ".initial"));
        }
        attributes[static_cast<SQLINTEGER>(number)] = std::move(script);
    }
    return attributes;
}

// The name between square brackets as a server reading GBK text takes it:
// each closing bracket doubled, never the second byte of a character.
std::string Bracketed(const std::string& name)
{
    std::string out = "[";
    for (size_t i = 0; i < name.size(); ++i) {
        // The second byte of a GBK character may be 0x5D, the code of the closing bracket. The
        // bytes 81 5D are therefore copied as a pair, without doubling, while "a]b" becomes
        // "[a]]b]". A lead byte at the very end has no partner and is copied alone.
        if (IsGbkLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size()) {
            out += name[i];
            out += name[++i];
            continue;
        }
        out += name[i];
        if (name[i] == ']') out += ']';
    }
    return out + "]";
}

// Reads one file of a database. The index is the file's place in the list, counted from 0, and
// serves for the default id.
DatabaseFile ParseDatabaseFile(const Json& value, const std::string& where, size_t index)
{
    CheckKeys(value, where,
              {"fileid", "groupid", "name", "filename", "path", "maxsize", "growth", "status", "shrink_to"});
    // Checked before the fields are read, because the library's index operator on a constant
    // object requires the key to exist.
    for (const char* key : {"name", "filename", "path"})
        if (!value.contains(key)) Fail(where, std::string("needs \"") + key + "\"");
    DatabaseFile file;
    // Without an id the files are numbered by their place, so the first gets 1 and the second 2.
    file.fileid =
        value.contains("fileid") ? ParseInt(value["fileid"], where + ".fileid") : static_cast<int64_t>(index + 1);
    if (value.contains("groupid")) file.groupid = ParseInt(value["groupid"], where + ".groupid");
    file.name = BytesOf(value["name"], where + ".name");
    file.filename = BytesOf(value["filename"], where + ".filename");
    file.path = BytesOf(value["path"], where + ".path");
    if (value.contains("maxsize")) file.maxsize = ParseInt(value["maxsize"], where + ".maxsize");
    if (value.contains("growth")) file.growth = ParseInt(value["growth"], where + ".growth");
    if (value.contains("status")) file.status = ParseInt(value["status"], where + ".status");
    if (value.contains("shrink_to")) {
        // Left unset when the key is missing, so a target of 0 can be told from none.
        file.shrinkTo = ParseInt(value["shrink_to"], where + ".shrink_to");
        if (*file.shrinkTo < 0) Fail(where + ".shrink_to", "must not be negative");
    }
    return file;
}

// A database's files, and the file-list query and shrink batch that the
// server answers for it.
void ParseDatabaseModel(const Json& value, const std::string& where, Database& database,
                        std::vector<StatementScript>& model)
{
    // The name is compared and stored in upper case, so "simple" is kept as "SIMPLE". A value that
    // is no string becomes empty text and fails the same test. Within this block, model is the
    // local string and hides the list parameter of that name.
    if (value.contains("recovery")) {
        const Json& recovery = value["recovery"];
        std::string model = recovery.is_string() ? Upper(recovery.get<std::string>()) : "";
        if (model != "SIMPLE" && model != "FULL" && model != "BULK_LOGGED")
            Fail(where + ".recovery", "must be \"SIMPLE\", \"FULL\" or \"BULK_LOGGED\"");
        database.recovery = model;
    }
    // Has to run before the shrink part below, which looks up its file in database.files.
    if (value.contains("files")) {
        const Json& files = value["files"];
        if (!files.is_array()) Fail(where + ".files", "must be an array");
        for (size_t i = 0; i < files.size(); ++i)
            database.files.push_back(ParseDatabaseFile(files[i], where + ".files[" + std::to_string(i) + "]", i));
    }
    if (value.contains("sysfiles") && !value.contains("files")) Fail(where + ".sysfiles", "needs \"files\"");
    // An empty "files" array still gives a listing, one without rows. Without the key there is no
    // listing at all.
    if (value.contains("files")) {
        StatementScript listing;
        listing.model = "sysfiles";
        // The false asks for the whole text. For a database named shop the query must be exactly
        // "select * from [shop].[dbo].[sysfiles]", including case and spaces.
        listing.match = Matcher{"select * from " + Bracketed(database.name) + ".[dbo].[sysfiles]", false};
        if (value.contains("sysfiles")) listing.execute = ParseAnswer(value["sysfiles"], where + ".sysfiles");
        listing.files = database.files;
        // SysfilesResult looks at the disk, so the sizes in this result are those found while the
        // scenario is read.
        listing.result = SysfilesResult(listing.files);
        model.push_back(std::move(listing));
    }
    if (value.contains("shrink")) {
        const std::string at = where + ".shrink";
        const Json& shrink = value["shrink"];
        CheckKeys(shrink, at, {"text", "file", "size", "rc", "diagnostics", "delay_ms", "hang", "release_file"});
        for (const char* key : {"text", "file", "size"})
            if (!shrink.contains(key)) Fail(at, std::string("needs \"") + key + "\"");
        StatementScript batch;
        batch.model = "shrink";
        batch.match = Matcher{BytesOf(shrink["text"], at + ".text"), false};
        batch.execute = ParseAnswerKeys(shrink, at);
        const std::string logical = BytesOf(shrink["file"], at + ".file");
        const DatabaseFile* cut = nullptr;
        // Names are compared byte for byte. The loop runs to its end, so of two files with the
        // same name the later one is taken. A database without "files" has an empty list, and its
        // shrink fails just below.
        for (const auto& file : database.files)
            if (file.name == logical) cut = &file;
        if (cut == nullptr) Fail(at + ".file", "names no file of the database");
        batch.cutPath = cut->path;
        batch.cutSize = ParseInt(shrink["size"], at + ".size");
        if (batch.cutSize < 0) Fail(at + ".size", "must not be negative");
        model.push_back(std::move(batch));
    }
}

// Both keys use statement numbers counted from 1, given as a string key in "statements" and as an
// integer in "drop_at".
BatchScript ParseBatch(const Json& value, const std::string& where)
{
    CheckKeys(value, where, {"statements", "drop_at"});
    BatchScript batch;
    if (value.contains("statements")) {
        const Json& statements = value["statements"];
        if (!statements.is_object()) Fail(where + ".statements", "must be an object keyed by statement number");
        for (auto it = statements.begin(); it != statements.end(); ++it) {
            char* end = nullptr;
            long number = std::strtol(it.key().c_str(), &end, 10);
            if (it.key().empty() || *end != '\0' || number < 1)
                Fail(where + ".statements", "key \"" + it.key() + "\" is no statement number (1, 2, ...)");
            batch.statements[static_cast<int>(number)] = ParseAnswer(it.value(), where + ".statements." + it.key());
        }
    }
    if (value.contains("drop_at")) {
        int64_t number = ParseInt(value["drop_at"], where + ".drop_at");
        if (number < 1) Fail(where + ".drop_at", "must be a statement number (1, 2, ...)");
        batch.dropAt = static_cast<int>(number);
    }
    return batch;
}

// Starts a server's state with the recovery model of each database, in the scenario's order. A
// scenario without a database list gives a state without entries.
std::shared_ptr<ServerState> NewServer(const Scenario& scenario)
{
    auto server = std::make_shared<ServerState>();
    if (scenario.databases)
        for (const auto& database : *scenario.databases)
            server->recovery.emplace_back(database.name, database.recovery);
    return server;
}

}  // namespace

// The range of first bytes of a two-byte GBK character. ASCII lies below it, but a second byte can
// fall among the ASCII codes, so text has to be walked from its start to tell the two apart.
bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

bool EqualsIgnoringCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

bool Matcher::Matches(const std::string& request) const
{
    // Both ways compare bytes, so upper and lower case differ, unlike in database names.
    return contains ? request.find(text) != std::string::npos : request == text;
}

// Builds the file listing: nine columns and a row for each file. Cells belong to columns by their
// place alone, so the order of the column calls and the order of the values in a row must be
// changed together.
std::shared_ptr<const ResultSet> SysfilesResult(const std::vector<DatabaseFile>& files)
{
    auto result = std::make_shared<ResultSet>();
    auto column = [&](const char* name, SQLSMALLINT type, SQLULEN size, SQLSMALLINT nullable) {
        Column c;
        c.name = name;
        c.type = type;
        c.size = size;
        c.nullable = nullable;
        result->columns.push_back(c);
    };
    // SQL Server's order of the view's columns.
    column("fileid", SQL_SMALLINT, 5, SQL_NO_NULLS);
    column("groupid", SQL_SMALLINT, 5, SQL_NO_NULLS);
    column("size", SQL_INTEGER, 10, SQL_NO_NULLS);
    column("maxsize", SQL_INTEGER, 10, SQL_NO_NULLS);
    column("growth", SQL_INTEGER, 10, SQL_NO_NULLS);
    column("status", SQL_INTEGER, 10, SQL_NO_NULLS);
    column("perf", SQL_INTEGER, 10, SQL_NO_NULLS);
    // The column type is a wide one but the cell keeps plain bytes. CharData hands them on
    // unchanged, because the type is not a binary one.
    column("name", SQL_WVARCHAR, 128, SQL_NO_NULLS);
    column("filename", SQL_WVARCHAR, 260, SQL_NO_NULLS);
    auto number = [](int64_t value) {
        Cell cell;
        cell.kind = Cell::Kind::Int;
        cell.i = value;
        return cell;
    };
    auto bytes = [](const std::string& value) {
        Cell cell;
        cell.kind = Cell::Kind::Bytes;
        cell.bytes = value;
        return cell;
    };
    for (const auto& file : files) {
        // The current size in 8-KB pages; a file that is gone has none.
        std::error_code error;
        // This overload reports a failure through error and does not throw. The size it then
        // returns is the largest possible number, so error is tested before size is used.
        const uintmax_t size = std::filesystem::file_size(file.path, error);
        // Adding 8191 rounds a started page up: 8192 bytes are 1 page, 8193 bytes are 2 and an
        // empty file has 0.
        const int64_t pages = error ? 0 : static_cast<int64_t>((size + 8191) / 8192);
        // The seventh value, for the perf column, is fixed at 0.
        result->rows.push_back({number(file.fileid), number(file.groupid), number(pages), number(file.maxsize),
                                number(file.growth), number(file.status), number(0), bytes(file.name),
                                bytes(file.filename)});
    }
    return result;
}

// Searches the scenario's own statements first, so one with the same text as a file listing or
// shrink batch goes before it. Within a list the first match wins. Null leaves the choice of a
// fallback to the caller, and the pointer holds as long as the scenario does.
const StatementScript* Scenario::FindWhole(const std::string& text) const
{
    for (const auto& script : statements)
        if (script.match->Matches(text)) return &script;
    for (const auto& script : modelStatements)
        if (script.match->Matches(text)) return &script;
    return nullptr;
}

// Returns the fallback itself when nothing matches, so the caller has an answer in either case,
// unlike with FindWhole. Entries are tried in the scenario's order.
const BrowseScript& Scenario::FindBrowse(const std::string& request) const
{
    for (const auto& script : browse)
        if (script.match->Matches(request)) return script;
    return browseFallback;
}

// Null can mean that the scenario has no database list or that the list lacks the name. A caller
// that must tell these apart has to look at databases itself.
const Database* Scenario::FindDatabase(const std::string& name) const
{
    if (!databases) return nullptr;
    for (const auto& database : *databases)
        if (EqualsIgnoringCase(database.name, name)) return &database;
    return nullptr;
}

// Turns the whole JSON document into a scenario. Each key is optional. The object is handed out
// only at the end, so a failure on the way leaves no half-read scenario behind.
std::shared_ptr<const Scenario> ParseScenario(const Json& json)
{
    const std::string where = "scenario";
    CheckKeys(json, where,
              {"logins", "trusted", "databases", "connect", "disconnect", "connection_attributes",
               "statement_attributes", "end_tran", "statements", "statement_fallback", "browse", "browse_fallback",
               "batch", "getdata_any_order"});
    auto scenario = std::make_shared<Scenario>();
    Scenario& s = *scenario;

    if (json.contains("logins")) {
        const Json& logins = json["logins"];
        if (!logins.is_array()) Fail(where + ".logins", "must be an array");
        // Created before the loop, so that an empty list stays different from a missing one.
        s.logins.emplace();
        for (size_t i = 0; i < logins.size(); ++i) {
            std::string at = where + ".logins[" + std::to_string(i) + "]";
            CheckKeys(logins[i], at, {"uid", "pwd"});
            Login login;
            if (logins[i].contains("uid")) login.uid = BytesOf(logins[i]["uid"], at + ".uid");
            if (logins[i].contains("pwd")) login.pwd = BytesOf(logins[i]["pwd"], at + ".pwd");
            s.logins->push_back(login);
        }
    }
    if (json.contains("trusted")) s.trusted = ParseBool(json["trusted"], where + ".trusted");
    if (json.contains("databases")) {
        const Json& databases = json["databases"];
        if (!databases.is_array()) Fail(where + ".databases", "must be an array");
        s.databases.emplace();
        for (size_t i = 0; i < databases.size(); ++i) {
            std::string at = where + ".databases[" + std::to_string(i) + "]";
            Database database;
            // A name may be spelt out as bytes, which is an object as well. Without the second
            // test such a name would be checked as a database description and fail on its "hex" or
            // "repeat" key.
            if (databases[i].is_object() && !IsBytesObject(databases[i])) {
                CheckKeys(databases[i], at, {"name", "recovery", "files", "sysfiles", "shrink"});
                if (!databases[i].contains("name")) Fail(at, "needs \"name\"");
                database.name = BytesOf(databases[i]["name"], at + ".name");
                // The listing and the shrink batch go into modelStatements, apart from the
                // scenario's own statements, which FindWhole searches first.
                ParseDatabaseModel(databases[i], at, database, s.modelStatements);
            } else {
                database.name = BytesOf(databases[i], at);
            }
            s.databases->push_back(database);
        }
    }
    if (json.contains("connect")) {
        const Json& connect = json["connect"];
        CheckKeys(connect, where + ".connect", {"rc", "diagnostics", "delay_ms", "hang", "release_file", "out_text"});
        // "out_text" stands next to the answer keys; they were checked together above, so only the
        // reading is left.
        s.connect = ParseAnswerKeys(connect, where + ".connect");
        if (connect.contains("out_text")) s.connectOutText = BytesOf(connect["out_text"], where + ".connect.out_text");
    }
    if (json.contains("disconnect")) s.disconnect = ParseAnswer(json["disconnect"], where + ".disconnect");
    if (json.contains("connection_attributes"))
        s.connectionAttributes = ParseAttributes(json["connection_attributes"], where + ".connection_attributes");
    if (json.contains("statement_attributes"))
        s.statementAttributes = ParseAttributes(json["statement_attributes"], where + ".statement_attributes");
    if (json.contains("end_tran")) {
        const Json& endTran = json["end_tran"];
        CheckKeys(endTran, where + ".end_tran", {"commit", "rollback"});
        if (endTran.contains("commit")) s.commit = ParseAnswer(endTran["commit"], where + ".end_tran.commit");
        if (endTran.contains("rollback")) s.rollback = ParseAnswer(endTran["rollback"], where + ".end_tran.rollback");
    }
    if (json.contains("statements")) {
        const Json& statements = json["statements"];
        if (!statements.is_array()) Fail(where + ".statements", "must be an array");
        for (size_t i = 0; i < statements.size(); ++i)
            s.statements.push_back(
                ParseStatement(statements[i], where + ".statements[" + std::to_string(i) + "]", false));
    }
    // Without the key the default scenario's fallback is copied, an error saying that no such
    // statement is scripted. DefaultScenario does not call this function, so the two cannot call
    // each other in a circle.
    if (json.contains("statement_fallback"))
        s.statementFallback = ParseStatement(json["statement_fallback"], where + ".statement_fallback", true);
    else
        s.statementFallback = DefaultScenario()->statementFallback;
    if (json.contains("browse")) {
        const Json& browse = json["browse"];
        if (!browse.is_array()) Fail(where + ".browse", "must be an array");
        for (size_t i = 0; i < browse.size(); ++i)
            s.browse.push_back(ParseBrowse(browse[i], where + ".browse[" + std::to_string(i) + "]", false));
    }
    if (json.contains("browse_fallback"))
        s.browseFallback = ParseBrowse(json["browse_fallback"], where + ".browse_fallback", true);
    else
        s.browseFallback = DefaultScenario()->browseFallback;
    if (json.contains("batch")) s.batch = ParseBatch(json["batch"], where + ".batch");
    if (json.contains("getdata_any_order"))
        s.getdataAnyOrder = ParseBool(json["getdata_any_order"], where + ".getdata_any_order");
    if (s.databases) {
        // Ids as SQL Server gives them: the system databases first, then ours.
        const char* const system[] = {"master", "tempdb", "model", "msdb"};
        // The databases shop, MASTER and sales get the ids 5, 1 and 6: a system name is recognised
        // in either case and does not use up a number. An id of 0 means that none is given yet.
        int64_t next = 5;
        for (auto& database : *s.databases) {
            for (int i = 0; i < 4; ++i)
                if (EqualsIgnoringCase(database.name, system[i])) database.dbid = i + 1;
            if (database.dbid == 0) database.dbid = next++;
        }
    }
    // Comes after the databases are read, because NewServer takes their names and recovery models.
    // LoadScenario may put the state of an earlier load in its place.
    s.server = NewServer(s);
    return scenario;
}

std::shared_ptr<const Scenario> DefaultScenario()
{
    // Built by the first call, once even if several threads arrive together. Later calls share the
    // object and its server, so a change to that server state is seen by each user of the default
    // scenario in the process.
    static const std::shared_ptr<const Scenario> defaults = [] {
        auto s = std::make_shared<Scenario>();
        s->server = std::make_shared<ServerState>();
        s->statementFallback.execute.rc = SQL_ERROR;
        s->statementFallback.execute.diagnostics.push_back(
            {"42000", 102, "[standin][SQL Server]Incorrect syntax: the scenario scripts no such statement."});
        s->browseFallback.answer.rc = SQL_ERROR;
        s->browseFallback.answer.diagnostics.push_back(
            {"08001", 17, "[standin][SQL Server]The scenario scripts no answer to this browse request."});
        return s;
    }();
    return defaults;
}

// Gives null and fills error when the file cannot be opened or has a mistake in it; on success
// error is left as it was. The file is read again at each call, so an edit takes effect with the
// next load.
std::shared_ptr<const Scenario> LoadScenario(std::string& error)
{
    const char* path = std::getenv("STANDIN_SCENARIO");
    if (path == nullptr || *path == '\0') return DefaultScenario();
    // O_CLOEXEC keeps the descriptor out of programs that another thread may start while the file
    // is open.
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A path to a missing file counts as no scenario. Other failures, such as a lack of
        // permission, are reported.
        if (errno == ENOENT) return DefaultScenario();
        error = std::string("cannot open scenario ") + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // The file as it stands: a rewrite (a new file renamed over it) is a new
    // server, re-reading the same file keeps the server's state.
    struct stat status {};
    // Asks the open descriptor and not the path, so the version belongs to the file being read
    // even if another one is renamed over it in the meantime.
    fstat(fd, &status);
    const std::string version = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
                                std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
                                std::to_string(status.st_mtim.tv_nsec);
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    std::shared_ptr<const Scenario> scenario;
    // A mistake in the file becomes an error text with the path. Returning here leaves the
    // remembered version and server untouched, so the good file, put back unchanged, still finds
    // its server state.
    try {
        scenario = ParseScenario(Json::parse(content));
    } catch (const std::exception& e) {
        error = std::string("scenario ") + path + ": " + e.what();
        return nullptr;
    }
    static std::mutex mutex;
    static std::string lastVersion;
    static std::shared_ptr<ServerState> lastServer;
    // Comparing and storing must be one step: two threads loading the same new file at once could
    // otherwise each keep a server of its own. The parsing above works on local data and needs no
    // lock.
    std::lock_guard<std::mutex> lock(mutex);
    // The scenario was just parsed with a fresh server. For an unchanged file that server gives
    // way to the remembered one, so changes made over earlier connections remain.
    if (version == lastVersion && lastServer) {
        // Made here, so not const in truth.
        std::const_pointer_cast<Scenario>(scenario)->server = lastServer;
        return scenario;
    }
    // A different version starts with the fresh server. The former one lives on for as long as an
    // older scenario still holds it.
    lastVersion = version;
    lastServer = scenario->server;
    return scenario;
}

}  // namespace standin
