// Files in the test's own data directory, as the Windows side names them.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "runtime/text.h"

// A file in LOGCLEAN_TEST_DATA as a Windows path (the Unix root is Z:).
inline Text DataPath(const char* name)
{
    const char* dir = std::getenv("LOGCLEAN_TEST_DATA");
    Text path = Text("Z:") + (dir != nullptr ? dir : "") + "/" + name;
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

// Creates the file with size bytes (sparse beyond what is written).
inline void MakeFile(const Text& path, int64_t size)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    LARGE_INTEGER end;
    end.QuadPart = size;
    ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
}
