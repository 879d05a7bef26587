// A setting's value as it goes into the connection text.
#include <gtest/gtest.h>

#include "app/connection_text.h"

namespace {

struct Case {
    const char* value;
    const char* inText;
};

TEST(ConnectionTextValue, BracesOnlyWhatCouldChangeTheTextAndDoublesItsClosingBraces)
{
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"Brenvalottidb", "Brenvalottidb"},
        {"", ""},
        {"p@ss w=rd'\"", "p@ss w=rd'\""},  // '=', quotes and blanks are plain in a value
        {"pa;ss", "{pa;ss}"},
        {";", "{;}"},
        {"ad}min", "{ad}}min}"},
        {"}}", "{}}}}}"},
        {"{x}", "{{x}}}"},
        {"a{b", "{a{b}"},
        {"x;pwd=other}", "{x;pwd=other}}}"},
        {"数据库;名", "{数据库;名}"},
        {"数据库", "数据库"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConnectionTextValue(c.value), c.inText) << c.value;
    }
}

TEST(ConnectionTextValue, TheSecondByteOfAGbkCharacterIsNoBrace)
{
    // 0x81 0x7D and 0x81 0x7B are single GBK characters.
    const Text lonely = "\x81\x7D";
    EXPECT_EQ(ConnectionTextValue(lonely), lonely);
    EXPECT_EQ(ConnectionTextValue("\x81\x7B"), "\x81\x7B");
    EXPECT_EQ(ConnectionTextValue("\x81\x7D;"), "{\x81\x7D;}");
    EXPECT_EQ(ConnectionTextValue("\x81\x7D}"), "{\x81\x7D}}}");
    // A lead byte at the end stands alone.
    EXPECT_EQ(ConnectionTextValue("}\x81"), "{}}\x81}");
}

}  // namespace
