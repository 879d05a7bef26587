/*
 * Builds command-line arguments and a password from fuzz fields and predicts, without asking the
 * parser, whether they must be refused. SettingsFrom records that prediction with a description
 * for reports; ParsedSettings then runs the real parser and compares the two, passing settings on
 * only when the outcome is Run.
 */
#include "tests/fuzz/settings_input.h"

#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

namespace {

bool HoldsBraceOrBracketSecondByte(const std::string& text)
{
    // Well-formed GBK: every byte from 81 on begins a pair.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x81) {
            // Stepping over the second byte keeps it from being read as a lead: in 81 81 5D the
            // "]" stands alone and does not count.
            const char second = text[++i];
            if (second == '{' || second == '}' || second == ']') {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

GivenSettings SettingsFrom(const std::vector<std::string>& fields, const std::vector<const char*>& options,
                           bool withPassword)
{
    GivenSettings given;
    for (size_t i = 0; i < options.size() && i < fields.size(); ++i) {
        const std::string value = AsGbkSetting(fields[i]);
        given.arguments.push_back({std::string(options[i]) + "=" + value});
        given.refusable = given.refusable || value.empty() || HoldsBraceOrBracketSecondByte(value);
        given.description += std::string(options[i]) + " " + Escaped(value) + " ";
    }
    if (withPassword && fields.size() > options.size()) {
        // Unlike an option value, an empty password is not refusable.
        given.password = AsGbkSetting(fields[options.size()]);
        given.refusable = given.refusable || HoldsBraceOrBracketSecondByte(*given.password);
        given.description += "password " + Escaped(*given.password);
    }
    return given;
}

std::optional<ConnectionSettings> ParsedSettings(const GivenSettings& given)
{
    const SettingsOutcome outcome = ParseSettings(given.arguments, given.password);
    FUZZ_CHECK(outcome.kind != SettingsOutcome::Help, given.description);
    // Equality checks both directions: a bad setting let through fails as much as a good one
    // refused.
    FUZZ_CHECK((outcome.kind == SettingsOutcome::Error) == given.refusable,
               given.description + (given.refusable ? ": not refused" : ": refused"));
    if (outcome.kind != SettingsOutcome::Run) {
        return std::nullopt;
    }
    return outcome.settings;
}

}  // namespace fuzz
