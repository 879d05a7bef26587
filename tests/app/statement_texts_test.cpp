// The file-list query and the shrink batch as the server receives them.
#include <gtest/gtest.h>

#include "app/statement_texts.h"

namespace {

TEST(FileListQuery, DefaultsAsTheyStandConfiguredNamesWithClosingBracketsDoubled)
{
    struct Case {
        std::optional<Text> name;
        const char* query;
    };
    const Case cases[] = {
        {std::nullopt, "select * from [Brenvalottidb].[dbo].[sysfiles]"},
        {Text("Other"), "select * from [Other].[dbo].[sysfiles]"},
        {Text("a]b"), "select * from [a]]b].[dbo].[sysfiles]"},
        {Text("x].[dbo].[sysobjects]--"), "select * from [x]].[dbo]].[sysobjects]]--].[dbo].[sysfiles]"},
        {Text("it's [odd]"), "select * from [it's [odd]]].[dbo].[sysfiles]"},
        {Text("数据库"), "select * from [数据库].[dbo].[sysfiles]"},
        // 0x81 0x5D is one GBK character whose second byte is the value of ']'.
        {Text("\x81\x5D]"), "select * from [\x81\x5D]]].[dbo].[sysfiles]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileListQuery(c.name), c.query) << c.name.value_or("(default)");
    }
}

TEST(ShrinkBatch, TheDefaultBatchIsOneLineOf276Characters)
{
    const Text batch = ShrinkBatch(std::nullopt, "BrenvalottiDB_log");
    EXPECT_EQ(batch,
              "ALTER DATABASE BrenvalottiDB SET RECOVERY SIMPLE WITH NO_WAIT;"
              "ALTER DATABASE BrenvalottiDB SET RECOVERY SIMPLE;"
              "DBCC SHRINKFILE (N'BrenvalottiDB_log' , 11, TRUNCATEONLY);"
              "ALTER DATABASE BrenvalottiDB SET RECOVERY FULL WITH NO_WAIT;"
              "ALTER DATABASE BrenvalottiDB SET RECOVERY FULL;");
    EXPECT_EQ(batch.size(), 276u);
}

TEST(ShrinkBatch, ConfiguredNamesAreQuotedForTheirPlace)
{
    struct Case {
        std::optional<Text> database;
        const char* logName;
        const char* databaseInBatch;
        const char* logNameInBatch;
    };
    const Case cases[] = {
        {Text("Other"), "Other_log", "[Other]", "Other_log"},
        {Text("a]b"), "x", "[a]]b]", "x"},
        {Text("x] SET OFFLINE;--"), "l", "[x]] SET OFFLINE;--]", "l"},
        {std::nullopt, "it's", "BrenvalottiDB", "it''s"},
        {Text("it's"), "a'); DROP TABLE t;--", "[it's]", "a''); DROP TABLE t;--"},
        {Text("数据库"), "日志", "[数据库]", "日志"},
        {Text("\x81\x5D"), "\x81\x27", "[\x81\x5D]", "\x81\x27"},
    };
    for (const Case& c : cases) {
        const Text alter = Text("ALTER DATABASE ") + c.databaseInBatch + " SET RECOVERY ";
        const Text expected = alter + "SIMPLE WITH NO_WAIT;" + alter + "SIMPLE;DBCC SHRINKFILE (N'" +
                              c.logNameInBatch + "' , 11, TRUNCATEONLY);" + alter + "FULL WITH NO_WAIT;" +
                              alter + "FULL;";
        EXPECT_EQ(ShrinkBatch(c.database, c.logName), expected) << c.databaseInBatch;
    }
}

}  // namespace
