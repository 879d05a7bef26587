// The libFuzzer build's report of a failed property: abort, so that
// libFuzzer saves the input as a crash file.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

void PropertyFailed(const std::string& property, const std::string& detail)
{
    std::fprintf(stderr, "property failed: %s\n  %s\n", property.c_str(), detail.c_str());
    std::abort();
}

}  // namespace fuzz
