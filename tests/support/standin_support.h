// Test access to the SQL Server stand-in: writing its scenario and reading
// its journal (tests/standin/README.md describes both formats). Works in the
// native build and in Windows test executables under Wine, where the Unix
// paths of STANDIN_SCENARIO and STANDIN_JOURNAL are opened through Z:.
// Unix paths are UTF-8 here, the bytes the file system has, whatever the
// process's code page (tests/support/environment.h).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Bytes() and BytesOf(): byte strings to and from the scenario's and the
// journal's form.
#include "tests/standin/byte_values.h"

namespace standin {

using Json = nlohmann::json;

// A Unix path as this process opens it: through drive Z: under Wine, as
// wide text there.
std::filesystem::path LocalPath(const std::string& unixPath);

// The paths from STANDIN_SCENARIO and STANDIN_JOURNAL, as this process opens
// them; throws std::runtime_error when the variable is not set.
std::filesystem::path ScenarioPath();
std::filesystem::path JournalPath();

// Replaces the scenario file; the driver reads it at its next connect.
void WriteScenario(const Json& scenario);

// Empties the journal.
void ClearJournal();

// Every record of the journal, oldest first. A last line without its line
// break (a writer killed mid-record) is left out.
std::vector<Json> ReadJournal();

// The records of one function ("SQLGetData"; "wait" for the records of calls
// that waited), in journal order.
std::vector<Json> Calls(const std::vector<Json>& journal, const std::string& function);
std::vector<Json> ReadCalls(const std::string& function);

// A statement of a batch as the journal shows it.
struct BatchStatement {
    int number = 0;  // 1-based
    std::string text;
    int rc = 0;                       // what the driver answered for it
    std::vector<std::string> states;  // SQLSTATEs of the records it posted
    bool ran = true;                  // false: the link dropped before it
};

// A text that the stand-in ran statement by statement on one statement
// handle, from its SQLExecDirect (or SQLExecute) to the next execution there.
struct Batch {
    int64_t pid = 0;
    std::string handle;
    std::string text;                        // the whole text
    int count = 0;                           // how many statements it holds
    std::vector<BatchStatement> statements;  // those the driver answered, in order
    int cancelled = 0;                       // pending ones that a free or close cancelled
    Json recovery = Json::object();          // recovery models after its last answered statement

    // The numbers of the statements that ran, in order.
    std::vector<int> Ran() const;
    // The numbers of those that never ran: cancelled, or lost with the link.
    std::vector<int> NeverRan() const;
};

std::vector<Batch> Batches(const std::vector<Json>& journal);
std::vector<Batch> ReadBatches();

// The file of the answer key "release_file": a call scripted with Path()
// waits until Release() has made the file. Beside the journal; a file of an
// earlier run is removed at construction.
class ReleaseFile {
public:
    explicit ReleaseFile(const std::string& name);
    const std::string& Path() const { return unixPath_; }
    void Release() const;

private:
    std::string unixPath_;
};

}  // namespace standin
