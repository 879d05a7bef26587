// Test access to the SQL Server stand-in: writing its scenario and reading
// its journal (tests/standin/README.md describes both formats). Works in the
// native build and in Windows test executables under Wine, where the Unix
// paths of STANDIN_SCENARIO and STANDIN_JOURNAL are opened through Z:.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Bytes() and BytesOf(): byte strings to and from the scenario's and the
// journal's form.
#include "tests/standin/byte_values.h"

namespace standin {

using Json = nlohmann::json;

// The paths from STANDIN_SCENARIO and STANDIN_JOURNAL, as this process opens
// them; throws std::runtime_error when the variable is not set.
std::string ScenarioPath();
std::string JournalPath();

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

}  // namespace standin
