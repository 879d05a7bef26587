#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fstream>

#include "tests/support/environment.h"

using standin::LocalPath;

namespace {

std::string TestDataDirectory() { return EnvironmentValue("LOGCLEAN_TEST_DATA").value_or("/tmp"); }

}  // namespace

std::string TestDataPath(const std::string& name) { return TestDataDirectory() + "/" + name; }

std::string DrivePath(const std::string& unixPath)
{
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return Utf8ToGbk(path);
}

#ifdef _WIN32
void MakeFile(const std::string& unixPath, long long size)
{
    HANDLE file = CreateFileW(LocalPath(unixPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool sized =
        file != INVALID_HANDLE_VALUE && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!sized) ADD_FAILURE() << "cannot make " << unixPath << " " << size << " bytes long";
}

long long FileSize(const std::string& unixPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(LocalPath(unixPath).c_str(), GetFileExInfoStandard, &data)) {
        return -1;
    }
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
#else
void MakeFile(const std::string& unixPath, long long size)
{
    {
        std::ofstream create(LocalPath(unixPath), std::ios::binary | std::ios::trunc);
    }
    const bool sized = truncate(unixPath.c_str(), size) == 0;
    if (!sized) ADD_FAILURE() << "cannot make " << unixPath << " " << size << " bytes long";
}

long long FileSize(const std::string& unixPath)
{
    struct stat status;
    return stat(unixPath.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}
#endif

standin::Json ModelFile(const std::string& name, const std::string& unixPath)
{
    return {{"name", standin::Bytes(name)}, {"filename", standin::Bytes(DrivePath(unixPath))}, {"path", unixPath}};
}
