// Which database the tool maintains, and how the operator says so.
#pragma once

#include <optional>
#include <vector>

#include "runtime/text.h"

// The default database name; the shrink batch spells it with a capital DB.
inline const Text kDefaultDatabaseName = "Brenvalottidb";

struct ConnectionSettings {
    Text serverName = "127.0.0.1";
    // Not given: the default name, spelled as each statement has it.
    std::optional<Text> databaseName;
    Text logLogicalName = "BrenvalottiDB_log";
    Text loginName = "sa";
    // Never shown, logged or written; empty when none was supplied.
    Text loginPassword;
};

// The password comes from this environment variable only: a command line
// can be read by every user of the machine.
inline const char kPasswordVariable[] = "LOGCLEAN_PASSWORD";

struct SettingsOutcome {
    enum Kind { Run, Help, Error } kind = Run;
    ConnectionSettings settings;
    Text message;  // for Help and Error: what to show the operator
};

// args: the command line after the program name. password: the value of the
// password variable, when it is set. Refused: an unknown or repeated option,
// a missing or empty value, a value that GBK cannot hold, the password on the
// command line, and any setting that holds a double-byte character whose
// second byte is the byte of "{", "}" or "]".
SettingsOutcome ParseSettings(const std::vector<ProgramArgument>& args, const std::optional<Text>& password);

// A refusal for a reason found outside the parsing, with the usage.
SettingsOutcome RefusedSettings(const Text& reason);

// Exit code of a run refused for a bad command line.
constexpr int kBadCommandLineExitCode = 2;
