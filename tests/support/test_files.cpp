#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>

using standin::LocalPath;

std::string TestDataPath(const std::string& name)
{
    const char* dir = std::getenv("LOGCLEAN_TEST_DATA");
    return std::string(dir != nullptr ? dir : "/tmp") + "/" + name;
}

std::string DrivePath(const std::string& unixPath)
{
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

void MakeFile(const std::string& unixPath, long long size)
{
#ifdef _WIN32
    HANDLE file = CreateFileA(LocalPath(unixPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool sized =
        file != INVALID_HANDLE_VALUE && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
#else
    {
        std::ofstream create(LocalPath(unixPath), std::ios::binary | std::ios::trunc);
    }
    const bool sized = truncate(LocalPath(unixPath).c_str(), size) == 0;
#endif
    if (!sized) ADD_FAILURE() << "cannot make " << unixPath << " " << size << " bytes long";
}

long long FileSize(const std::string& unixPath)
{
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(LocalPath(unixPath).c_str(), GetFileExInfoStandard, &data)) {
        return -1;
    }
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
#else
    struct stat status;
    return stat(LocalPath(unixPath).c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
#endif
}

standin::Json ModelFile(const std::string& name, const std::string& unixPath)
{
    return {{"name", name}, {"filename", DrivePath(unixPath)}, {"path", unixPath}};
}
