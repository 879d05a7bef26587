#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fstream>
#include <optional>

#include "tests/support/environment.h"

using standin::LocalPath;

namespace {

std::string TestDataDirectory() { return EnvironmentValue("LOGCLEAN_TEST_DATA").value_or("/tmp"); }

#ifdef _WIN32
// None when the ANSI code page cannot hold every character.
std::optional<std::string> InAnsiCodePage(const std::wstring& text)
{
    const int length = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    const int size =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, "?", &usedDefault);
    if (usedDefault || (size == 0 && length > 0)) return std::nullopt;
    std::string ansi(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, ansi.data(), size, "?", nullptr);
    return ansi;
}
#endif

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
void MakeLocalFile(const std::filesystem::path& path, long long size)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool sized =
        file != INVALID_HANDLE_VALUE && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!sized) ADD_FAILURE() << "cannot make " << path.u8string() << " " << size << " bytes long";
}

void MakeFile(const std::string& unixPath, long long size) { MakeLocalFile(LocalPath(unixPath), size); }

long long FileSize(const std::string& unixPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(LocalPath(unixPath).c_str(), GetFileExInfoStandard, &data)) {
        return -1;
    }
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

AnsiPathFile AnsiTestFile(const std::string& name)
{
    std::wstring windows = LocalPath(TestDataPath(name)).wstring();
    for (wchar_t& c : windows) {
        if (c == L'/') c = L'\\';
    }
    if (std::optional<std::string> ansi = InAnsiCodePage(windows)) return {windows, *ansi};

    const std::string directory = TestDataDirectory();
    const std::wstring own = L"C:\\logclean-tests\\" + WideFromUtf8(directory.substr(directory.rfind('/') + 1));
    CreateDirectoryW(L"C:\\logclean-tests", nullptr);
    CreateDirectoryW(own.c_str(), nullptr);
    windows = own + L"\\" + WideFromUtf8(name);
    const std::optional<std::string> ansi = InAnsiCodePage(windows);
    if (!ansi) ADD_FAILURE() << "the ANSI code page holds no path for " << name;
    return {windows, ansi.value_or("")};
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
