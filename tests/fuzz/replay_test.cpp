// A fuzz target as an ordinary test: its checked-in corpus (one input per
// file, libFuzzer's format), then a bounded run of seeded random inputs
// built from the bytes that matter to the readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

void PropertyFailed(const std::string& property, const std::string& detail)
{
    ADD_FAILURE() << "property failed: " << property << "\n  " << detail;
}

}  // namespace fuzz

namespace {

std::string RunTarget(const std::string& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    return input;
}

TEST(FuzzRegression, TheCheckedInCorpus)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(LOGCLEAN_FUZZ_CORPUS)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << LOGCLEAN_FUZZ_CORPUS;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream stream(file, std::ios::binary);
        RunTarget(std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()));
    }
}

TEST(FuzzRegression, ASeededRandomRun)
{
    // Half the bytes from those that quoting, field splitting, GBK pairs and
    // case folding turn on; the rest any byte.
    const unsigned char interesting[] = {'{', '}',  '[',  ']',  ';',  '=',  '\'', '"',  ' ',  '-',  'N',  'n', 'a',
                                         'A', 0xA1, 0x81, 0x82, 0xAA, 0xFE, 0x40, 0x7E, 0x80, 0xFF, 0xFF, 0x00};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<size_t> length(0, 48);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::bernoulli_distribution pick(0.5);
    std::uniform_int_distribution<size_t> which(0, sizeof interesting - 1);
    for (int run = 0; run < 20000 && !HasFailure(); ++run) {
        std::string input(length(random), '\0');
        for (char& c : input) {
            c = static_cast<char>(pick(random) ? interesting[which(random)] : anyByte(random));
        }
        const std::string tried = RunTarget(input);
        if (HasFailure()) {
            ADD_FAILURE() << "run " << run << ", input " << fuzz::Escaped(tried);
        }
    }
}

}  // namespace
