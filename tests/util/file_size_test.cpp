// The size text of a file, under the code page that LC_ALL gives the process.
// The tool takes the file's path in that code page: AnsiTestFile gives one
// it can hold, wherever the tree lies.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/test_files.h"
#include "util/file_size.h"

namespace {

// Open without read sharing for the life of the object, so that the file API
// of anyone else cannot read it.
class HeldFile {
public:
    HeldFile(const std::filesystem::path& path, DWORD size)
    {
        handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        const std::string bytes(size, 'x');
        DWORD written = 0;
        if (handle_ != INVALID_HANDLE_VALUE) {
            WriteFile(handle_, bytes.data(), size, &written, nullptr);
            FlushFileBuffers(handle_);
        }
    }
    ~HeldFile()
    {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

class FileSizeText : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* expected = std::getenv("EXPECTED_ANSI_CODE_PAGE");
        ASSERT_NE(expected, nullptr);
        ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
        chinese_ = GetACP() == 936;
    }

    // The expected text in the wording of the code page of this run.
    Text Wording(const char* chinese, const char* western) const { return chinese_ ? chinese : western; }

    bool chinese_ = false;
};

TEST_F(FileSizeText, EmptyFileAndMissingPathAreBothZero)
{
    const AnsiPathFile empty = AnsiTestFile("empty.bin");
    MakeLocalFile(empty.local, 0);
    for (const Text& path : {empty.ansi, AnsiTestFile("no-such-file.bin").ansi, Text()}) {
        EXPECT_EQ(GetFileSizeText(path), "0") << path;
        EXPECT_EQ(GetFileSizeText(path, false), "0") << path;
        EXPECT_EQ(GetFileSizeText(path, true), Wording("0", "0 bytes")) << path;
    }
}

TEST_F(FileSizeText, FormatsInTheSystemWordingWithTwoReplacements)
{
    struct Case {
        int64_t size;
        const char* chinese;
        const char* western;
    };
    // "10 字节" ends like "0 字节" but is no zero size.
    const Case cases[] = {
        {1, "1 B", "1 bytes"},          {10, "10 B", "10 bytes"},     {100, "100 B", "100 bytes"},
        {1023, "1023 B", "1023 bytes"}, {2048, "2.00 KB", "2.00 KB"}, {5000000000LL, "4.65 GB", "4.65 GB"},
    };
    const AnsiPathFile file = AnsiTestFile("sized.bin");
    for (const Case& c : cases) {
        MakeLocalFile(file.local, c.size);
        EXPECT_EQ(GetFileSizeText(file.ansi, true), Wording(c.chinese, c.western)) << c.size;
    }
}

TEST_F(FileSizeText, UnformattedIsThePlainDigits)
{
    const AnsiPathFile file = AnsiTestFile("digits.bin");
    for (int64_t size : {1234567LL, 4294967296LL, 5000000000LL}) {
        MakeLocalFile(file.local, size);
        EXPECT_EQ(GetFileSizeText(file.ansi), std::to_string(size));
    }
}

// The file API cannot open it for reading; the scripting object still finds
// its size, whatever the thread's COM was before, and leaves it as it was.
TEST_F(FileSizeText, FileHeldWithoutReadSharingIsMeasuredAnotherWay)
{
    const AnsiPathFile file = AnsiTestFile("held.bin");
    const Text path = file.ansi;
    HeldFile held(file.local, 300);
    ASSERT_TRUE(held.Held());
    ASSERT_EQ(CreateFileW(file.local.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          0, nullptr),
              INVALID_HANDLE_VALUE);

    struct ThreadCom {
        const char* what;
        std::optional<DWORD> init;  // none: COM not initialised
    };
    const ThreadCom states[] = {
        {"without COM", std::nullopt},
        {"single-threaded apartment", COINIT_APARTMENTTHREADED},
        {"multithreaded apartment", COINIT_MULTITHREADED},
    };
    for (const ThreadCom& state : states) {
        Text plain, formatted;
        HRESULT before = E_FAIL, after = E_FAIL;
        APTTYPE typeBefore = APTTYPE_CURRENT, typeAfter = APTTYPE_CURRENT;
        APTTYPEQUALIFIER qualifier;
        std::thread([&] {
            if (state.init) {
                CoInitializeEx(nullptr, *state.init);
            }
            before = CoGetApartmentType(&typeBefore, &qualifier);
            plain = GetFileSizeText(path);
            formatted = GetFileSizeText(path, true);
            after = CoGetApartmentType(&typeAfter, &qualifier);
            if (state.init) {
                CoUninitialize();
            }
        }).join();
        EXPECT_EQ(plain, "300") << state.what;
        EXPECT_EQ(formatted, Wording("300 B", "300 bytes")) << state.what;
        EXPECT_EQ(after, before) << state.what;
        if (SUCCEEDED(before)) {
            EXPECT_EQ(typeAfter, typeBefore) << state.what;
        }
    }
}

}  // namespace
