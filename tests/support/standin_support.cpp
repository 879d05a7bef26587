#include "tests/support/standin_support.h"

#include <cstdint>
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

bool IsValidUtf8(const std::string& bytes) {
    size_t i = 0, n = bytes.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(bytes[i]);
        size_t extra;
        uint32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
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

Json Bytes(const std::string& bytes) {
    if (IsValidUtf8(bytes)) return bytes;
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return Json{{"hex", hex}};
}

std::string BytesOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object() && value.size() == 1 && value.contains("hex") && value["hex"].is_string()) {
        const std::string hex = value["hex"].get<std::string>();
        std::string bytes, digits;
        for (char c : hex)
            if (c != ' ') digits += c;
        if (digits.size() % 2 != 0) throw std::runtime_error("odd number of hex digits");
        for (size_t i = 0; i < digits.size(); i += 2) {
            int high = HexDigit(digits[i]), low = HexDigit(digits[i + 1]);
            if (high < 0 || low < 0) throw std::runtime_error("not a hex digit in " + hex);
            bytes += static_cast<char>(high * 16 + low);
        }
        return bytes;
    }
    if (value.is_object() && value.size() == 2 && value.contains("repeat") && value.contains("count") &&
        value["count"].is_number_integer()) {
        std::string unit = BytesOf(value["repeat"]), bytes;
        for (int64_t i = 0, n = value["count"].get<int64_t>(); i < n; ++i) bytes += unit;
        return bytes;
    }
    throw std::runtime_error("not a byte value: " + value.dump());
}

}  // namespace standin
