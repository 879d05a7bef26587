#include "tests/support/standin_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace standin {

namespace {

std::string PathFromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
        throw std::runtime_error(std::string(variable) + " is not set");
    std::string path = value;
#ifdef _WIN32
    // Wine hands the Windows process the Unix environment; the Unix root is
    // drive Z: there.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
#endif
    return path;
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot write " + path);
    file << content;
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::string ScenarioPath() { return PathFromEnvironment("STANDIN_SCENARIO"); }
std::string JournalPath() { return PathFromEnvironment("STANDIN_JOURNAL"); }

void WriteScenario(const Json& scenario) { WriteFile(ScenarioPath(), scenario.dump(2) + "\n"); }

void ClearJournal() { WriteFile(JournalPath(), ""); }

std::vector<Json> ReadJournal() {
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

std::vector<Json> Calls(const std::vector<Json>& journal, const std::string& function) {
    std::vector<Json> calls;
    for (const auto& record : journal)
        if (record.value("fn", "") == function) calls.push_back(record);
    return calls;
}

std::vector<Json> ReadCalls(const std::string& function) { return Calls(ReadJournal(), function); }

}  // namespace standin
