// A file whose size the file API gives is not measured through COM: the
// scripting object's DLL never comes into the process. This needs a process
// of its own, in which nothing has loaded that DLL before.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <cstdlib>

#include "tests/support/test_files.h"
#include "util/file_size.h"

namespace {

bool ScriptingLoaded() { return GetModuleHandleA("scrrun.dll") != nullptr; }

TEST(FileSizeTextDirect, SizedFileIsNotMeasuredASecondTime)
{
    // Keeps the apartment, and with it a DLL that the COM way loads, alive
    // across the calls.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_FALSE(ScriptingLoaded());

    // 4 GiB: the low half of the size is 0, the size is not.
    const Text path = DrivePath(TestDataPath("sized.bin"));
    for (int64_t size : {1LL, 4294967296LL}) {
        MakeFile(TestDataPath("sized.bin"), size);
        EXPECT_EQ(GetFileSizeText(path), std::to_string(size));
        GetFileSizeText(path, true);
        EXPECT_FALSE(ScriptingLoaded()) << size;
    }

    // The witness sees the COM way when it is taken.
    MakeFile(TestDataPath("empty.bin"), 0);
    const Text empty = DrivePath(TestDataPath("empty.bin"));
    EXPECT_EQ(GetFileSizeText(empty), "0");
    EXPECT_TRUE(ScriptingLoaded());
    CoUninitialize();
}

}  // namespace
