// The settings a fuzz input gives, as the program would take them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"

namespace fuzz {

struct GivenSettings {
    // Options and their values in command-line form ("--server=..."), each
    // one GBK holds.
    std::vector<ProgramArgument> arguments;
    std::optional<Text> password;
    // Whether the program must refuse them: an empty option value, or a
    // double-byte character whose second byte is "{", "}" or "]".
    bool refusable = false;
    std::string description;
};

// One field per option in the order given (absent fields: the option is not
// given), then the password; each field as a setting can arrive.
GivenSettings SettingsFrom(const std::vector<std::string>& fields, const std::vector<const char*>& options,
                           bool withPassword);

// ParseSettings on them, checking that exactly the refusable ones are
// refused; the settings when they run.
std::optional<ConnectionSettings> ParsedSettings(const GivenSettings& given);

}  // namespace fuzz
