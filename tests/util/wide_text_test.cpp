// UTF-16 window texts to multibyte texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "util/bytes_address.h"
#include "util/startup.h"
#include "util/wide_text.h"

namespace {

// "友情提醒" as UTF-16LE, and as GBK.
const ByteArray kFriendlyReminderWide = {0xCB, 0x53, 0xC5, 0x60, 0xD0, 0x63, 0x92, 0x91};
// Both encodings take two bytes for each of these characters, eight in all.
const ByteArray kFriendlyReminderGbk = {0xD3, 0xD1, 0xC7, 0xE9, 0xCC, 0xE1, 0xD0, 0xD1};

// The first array is taken by value, so the shared constants passed in stay unchanged.
ByteArray Join(ByteArray a, const ByteArray& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ByteCase {
    const char* what;
    ByteArray wide;
    int32_t page;
    ByteArray multibyte;
};

TEST(WideToMultiByteBytes, ConvertsUpToTheFirstZeroUnit)
{
    // An input's size is halved to whole units: 3 bytes give one unit, 1 byte gives none and so an
    // empty result. With an unknown code page the sizing call returns 0, which also ends in an
    // empty array.
    const ByteCase cases[] = {
        {"empty", {}, 936, {}},
        {"terminator alone", {0x00, 0x00}, 936, {}},
        {"without terminator", kFriendlyReminderWide, 936, kFriendlyReminderGbk},
        {"with terminator", Join(kFriendlyReminderWide, {0x00, 0x00}), 936, kFriendlyReminderGbk},
        {"A, zero unit, B", {0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, 936, {0x41}},
        {"odd last byte dropped", {0x41, 0x00, 0x42}, 936, {0x41}},
        {"odd single byte", {0x41}, 936, {}},
        {"UTF-8",
         kFriendlyReminderWide,
         CP_UTF8,
         {0xE5, 0x8F, 0x8B, 0xE6, 0x83, 0x85, 0xE6, 0x8F, 0x90, 0xE9, 0x86, 0x92}},
        {"unrepresentable as the default character", kFriendlyReminderWide, 1252, {'?', '?', '?', '?'}},
        {"code page the system lacks", {0x41, 0x00}, 12345, {}},
    };
    for (const ByteCase& c : cases) {
        EXPECT_EQ(WideToMultiByteBytes(c.wide, c.page), c.multibyte) << c.what;
    }
}

TEST(WideToMultiByteBytes, LeavesItsInputAlone)
{
    // Holds a unit after the terminator too, so a change beyond the end of the text would show as
    // well.
    const ByteArray wide = Join(kFriendlyReminderWide, {0x00, 0x00, 0x41, 0x00});
    const ByteArray copy = wide;
    WideToMultiByteBytes(wide, 936);
    EXPECT_EQ(wide, copy);
}

TEST(WideToText, UsesTheProgramCodePageWhateverTheSystemOne)
{
    // Sets the code page that WideToText reads; before this it is 0, the system's own.
    ProgramInit();
    EXPECT_EQ(WideToText(kFriendlyReminderWide), Text("友情提醒"));
    // With the line above, this also shows that the narrow literals of this file are compiled to
    // GBK bytes.
    EXPECT_EQ(WideToText(kFriendlyReminderWide), Text("\xD3\xD1\xC7\xE9\xCC\xE1\xD0\xD1"));
    EXPECT_EQ(WideToText({}), "");
    EXPECT_EQ(WideToText({0x00, 0x00}), "");
    EXPECT_EQ(WideToTextCp(kFriendlyReminderWide, 936), Text("友情提醒"));
}

TEST(WideToTextCp, WithoutCodePageFollowsTheAnsiCodePage)
{
    // Each run of this test has a different LC_ALL, hence a different code page.
    const char* expected = std::getenv("EXPECTED_ANSI_CODE_PAGE");
    // Stops the test here, as std::atoi must not be given a null pointer.
    ASSERT_NE(expected, nullptr);
    // Makes sure the locale of the run took effect; otherwise the expectations below would test
    // the wrong code page.
    ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));

    const ByteArray eAcute = {0xE9, 0x00};
    // Two bytes in code page 936. Any other page used for a run must have this letter at 0xE9, as
    // 1252 does, and lack the Chinese characters.
    const Text inAnsi = GetACP() == 936 ? Text("\xA8\xA6") : Text("\xE9");
    EXPECT_EQ(WideToTextCp(eAcute), inAnsi);
    EXPECT_EQ(WideToTextCp(kFriendlyReminderWide), GetACP() == 936 ? Text("友情提醒") : Text("????"));
    EXPECT_EQ(WideToTextCp(kFriendlyReminderWide), WideToTextCp(kFriendlyReminderWide, CP_ACP));
}

// A system function reads and writes the array itself through the address.
TEST(BytesDataAddress, HandsTheArraysOwnBytesToASystemFunction)
{
    const ByteArray gbk = kFriendlyReminderGbk;
    // The filler differs from the expected bytes, so a function that wrote to a copy would be
    // noticed.
    ByteArray wide(8, 0xEE);
    // The length is given as 8 bytes, so no terminator is needed or written: four units fill the 8
    // bytes exactly.
    ASSERT_EQ(MultiByteToWideChar(936, 0, reinterpret_cast<const char*>(BytesDataAddress(gbk)), 8,
                                  reinterpret_cast<wchar_t*>(BytesDataAddress(wide)), 4),
              4);
    EXPECT_EQ(wide, kFriendlyReminderWide);

    ByteArray again(8, 0xEE);
    ASSERT_EQ(MultiByteToWideChar(936, 0, reinterpret_cast<const char*>(BytesDataAddressOrNull(gbk)), 8,
                                  reinterpret_cast<wchar_t*>(BytesDataAddressOrNull(again)), 4),
              4);
    EXPECT_EQ(again, kFriendlyReminderWide);
}

TEST(BytesDataAddress, OrNullGivesNullForAnEmptyArray)
{
    // One array of each constness, so that both overloads are called.
    ByteArray empty;
    const ByteArray constEmpty;
    EXPECT_EQ(BytesDataAddressOrNull(empty), nullptr);
    EXPECT_EQ(BytesDataAddressOrNull(constEmpty), nullptr);
}

}  // namespace
