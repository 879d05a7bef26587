#include "tests/support/standin_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "tests/support/environment.h"

namespace standin {

namespace {

// Wine hands the Windows process the Unix environment.
std::string UnixPathFromEnvironment(const char* variable)
{
    const std::string path = EnvironmentValue(variable).value_or("");
    if (path.empty()) throw std::runtime_error(std::string(variable) + " is not set");
    return path;
}

std::filesystem::path PathFromEnvironment(const char* variable)
{
    const std::string path = UnixPathFromEnvironment(variable);
    return path[0] == '/' ? LocalPath(path) : std::filesystem::u8path(path);
}

void WriteFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot write " + path.u8string());
    file << content;
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.u8string());
}

}  // namespace

std::filesystem::path LocalPath(const std::string& unixPath)
{
#ifdef _WIN32
    // The Unix root is drive Z: there.
    return std::filesystem::u8path("Z:" + unixPath);
#else
    return unixPath;
#endif
}

std::filesystem::path ScenarioPath() { return PathFromEnvironment("STANDIN_SCENARIO"); }
std::filesystem::path JournalPath() { return PathFromEnvironment("STANDIN_JOURNAL"); }

void WriteScenario(const Json& scenario)
{
    // A new file put in place at once: the driver never reads half of one,
    // and sees a rewrite as a new server even when the text is the same.
    const std::filesystem::path path = ScenarioPath();
    std::filesystem::path fresh = path;
    fresh += ".new";
    WriteFile(fresh, scenario.dump(2) + "\n");
#ifdef _WIN32
    const bool moved = MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    const bool moved = std::rename(fresh.c_str(), path.c_str()) == 0;
#endif
    if (!moved) throw std::runtime_error("cannot replace " + path.u8string());
}

void ClearJournal() { WriteFile(JournalPath(), ""); }

std::vector<Json> ReadJournal()
{
    std::vector<Json> records;
    std::ifstream file(JournalPath(), std::ios::binary);
    if (!file) return records;  // nothing written yet
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) records.push_back(Json::parse(line));
        start = end + 1;
    }
    return records;
}

std::vector<Json> Calls(const std::vector<Json>& journal, const std::string& function)
{
    std::vector<Json> calls;
    for (const auto& record : journal)
        if (record.value("fn", "") == function) calls.push_back(record);
    return calls;
}

std::vector<Json> ReadCalls(const std::string& function) { return Calls(ReadJournal(), function); }

std::vector<int> Batch::Ran() const
{
    std::vector<int> numbers;
    for (const auto& statement : statements)
        if (statement.ran) numbers.push_back(statement.number);
    return numbers;
}

std::vector<int> Batch::NeverRan() const
{
    std::vector<int> numbers;
    for (int number = 1; number <= count; ++number) {
        bool ran = false;
        for (const auto& statement : statements) ran = ran || (statement.ran && statement.number == number);
        if (!ran) numbers.push_back(number);
    }
    return numbers;
}

std::vector<Batch> Batches(const std::vector<Json>& journal)
{
    std::vector<Batch> batches;
    std::map<std::pair<int64_t, std::string>, size_t> open;  // by process and handle
    for (const auto& record : journal) {
        const std::string fn = record.value("fn", "");
        if (!record.contains("handle") || !record["handle"].is_string()) continue;
        const auto key = std::make_pair(record.value("pid", int64_t{0}), record["handle"].get<std::string>());
        const Json out = record.value("out", Json::object());
        const bool execution = fn == "SQLExecDirect" || fn == "SQLExecute";
        // An execution refused before it ran (no "matched") leaves the batch open.
        if (execution && record.contains("matched")) {
            open.erase(key);
            if (!out.contains("statement") && record["matched"] != "empty") continue;
            Batch batch;
            batch.pid = key.first;
            batch.handle = key.second;
            batch.text = BytesOf(record["text"]);
            open[key] = batches.size();
            batches.push_back(std::move(batch));
        }
        auto it = open.find(key);
        if (it == open.end()) continue;
        Batch& batch = batches[it->second];
        if (out.contains("statement")) {
            const Json& info = out["statement"];
            BatchStatement statement;
            statement.number = info.value("number", 0);
            statement.text = BytesOf(info["text"]);
            statement.ran = info.value("ran", true);
            statement.rc = record.value("rc", 0);
            for (const auto& diag : record.value("posted", Json::array()))
                statement.states.push_back(diag.value("state", ""));
            batch.count = info.value("of", 0);
            batch.statements.push_back(std::move(statement));
        }
        if (out.contains("recovery")) batch.recovery = out["recovery"];
        if (out.contains("cancelled")) batch.cancelled += out["cancelled"].get<int>();
    }
    return batches;
}

std::vector<Batch> ReadBatches() { return Batches(ReadJournal()); }

ReleaseFile::ReleaseFile(const std::string& name)
{
    const std::string journal = UnixPathFromEnvironment("STANDIN_JOURNAL");
    unixPath_ = journal.substr(0, journal.rfind('/') + 1) + name + ".release";
    std::error_code ignored;
    std::filesystem::remove(LocalPath(unixPath_), ignored);
}

void ReleaseFile::Release() const { WriteFile(LocalPath(unixPath_), ""); }

}  // namespace standin
