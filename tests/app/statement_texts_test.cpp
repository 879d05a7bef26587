// The file-list query and the shrink batch as the server receives them.
#include <gtest/gtest.h>

#include "app/statement_texts.h"

namespace {

// Checks the exact SQL text built from optional configured names. FileListQuery places a database
// name between brackets; ShrinkBatch places one in four ALTER DATABASE statements and a log name
// in a quoted string. Each place has its own escaping, and the tables pair a name with the full
// text expected, including names that try to end their quoting early.
TEST(FileListQuery, DefaultsAsTheyStandConfiguredNamesWithClosingBracketsDoubled)
{
    // An empty optional stands for no configured name, which selects the built-in default; it is
    // not the same as an empty name.
    struct Case {
        std::optional<Text> name;
        const char* query;
    };
    // Only the closing bracket is doubled: a]b becomes [a]]b], and in it's [odd] the opening
    // bracket and the quote stay single while the final bracket gives ]]].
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

// Pins the default text byte for byte, with the database name unbracketed.
TEST(ShrinkBatch, TheDefaultBatchIsOneLineOf276Characters)
{
    const Text batch = ShrinkBatch(std::nullopt, "BrenvalottiDB_log");
    EXPECT_EQ(batch,
              "ALTER DATABASE BrenvalottiDB SET RECOVERY SIMPLE WITH NO_WAIT;"
              "ALTER DATABASE BrenvalottiDB SET RECOVERY SIMPLE;"
              "DBCC SHRINKFILE (N'BrenvalottiDB_log' , 11, TRUNCATEONLY);"
              "ALTER DATABASE BrenvalottiDB SET RECOVERY FULL WITH NO_WAIT;"
              "ALTER DATABASE BrenvalottiDB SET RECOVERY FULL;");
    // The five statements have 62, 49, 58, 60 and 47 characters, which add up to 276 with no
    // separators or line breaks between them.
    EXPECT_EQ(batch.size(), 276u);
}

// The same character is treated by position: it's stays as it is inside brackets as a database
// name, but becomes it''s inside N'...' as a log name.
TEST(ShrinkBatch, ConfiguredNamesAreQuotedForTheirPlace)
{
    struct Case {
        std::optional<Text> database;
        const char* logName;
        const char* batch;
    };
    // In the last case the bytes 0x5D and 0x27 equal a closing bracket and a quote, yet follow the
    // lead byte 0x81 and so are not doubled. A purely byte-wise escape would fail there.
    const Case cases[] = {
        {Text("Other"), "Other_log",
         "ALTER DATABASE [Other] SET RECOVERY SIMPLE WITH NO_WAIT;"
         "ALTER DATABASE [Other] SET RECOVERY SIMPLE;"
         "DBCC SHRINKFILE (N'Other_log' , 11, TRUNCATEONLY);"
         "ALTER DATABASE [Other] SET RECOVERY FULL WITH NO_WAIT;"
         "ALTER DATABASE [Other] SET RECOVERY FULL;"},
        {Text("a]b"), "x",
         "ALTER DATABASE [a]]b] SET RECOVERY SIMPLE WITH NO_WAIT;"
         "ALTER DATABASE [a]]b] SET RECOVERY SIMPLE;"
         "DBCC SHRINKFILE (N'x' , 11, TRUNCATEONLY);"
         "ALTER DATABASE [a]]b] SET RECOVERY FULL WITH NO_WAIT;"
         "ALTER DATABASE [a]]b] SET RECOVERY FULL;"},
        {Text("x] SET OFFLINE;--"), "l",
         "ALTER DATABASE [x]] SET OFFLINE;--] SET RECOVERY SIMPLE WITH NO_WAIT;"
         "ALTER DATABASE [x]] SET OFFLINE;--] SET RECOVERY SIMPLE;"
         "DBCC SHRINKFILE (N'l' , 11, TRUNCATEONLY);"
         "ALTER DATABASE [x]] SET OFFLINE;--] SET RECOVERY FULL WITH NO_WAIT;"
         "ALTER DATABASE [x]] SET OFFLINE;--] SET RECOVERY FULL;"},
        {std::nullopt, "it's",
         "ALTER DATABASE BrenvalottiDB SET RECOVERY SIMPLE WITH NO_WAIT;"
         "ALTER DATABASE BrenvalottiDB SET RECOVERY SIMPLE;"
         "DBCC SHRINKFILE (N'it''s' , 11, TRUNCATEONLY);"
         "ALTER DATABASE BrenvalottiDB SET RECOVERY FULL WITH NO_WAIT;"
         "ALTER DATABASE BrenvalottiDB SET RECOVERY FULL;"},
        {Text("it's"), "a'); DROP TABLE t;--",
         "ALTER DATABASE [it's] SET RECOVERY SIMPLE WITH NO_WAIT;"
         "ALTER DATABASE [it's] SET RECOVERY SIMPLE;"
         "DBCC SHRINKFILE (N'a''); DROP TABLE t;--' , 11, TRUNCATEONLY);"
         "ALTER DATABASE [it's] SET RECOVERY FULL WITH NO_WAIT;"
         "ALTER DATABASE [it's] SET RECOVERY FULL;"},
        {Text("数据库"), "日志",
         "ALTER DATABASE [数据库] SET RECOVERY SIMPLE WITH NO_WAIT;"
         "ALTER DATABASE [数据库] SET RECOVERY SIMPLE;"
         "DBCC SHRINKFILE (N'日志' , 11, TRUNCATEONLY);"
         "ALTER DATABASE [数据库] SET RECOVERY FULL WITH NO_WAIT;"
         "ALTER DATABASE [数据库] SET RECOVERY FULL;"},
        {Text("\x81\x5D"), "\x81\x27",
         "ALTER DATABASE [\x81\x5D] SET RECOVERY SIMPLE WITH NO_WAIT;"
         "ALTER DATABASE [\x81\x5D] SET RECOVERY SIMPLE;"
         "DBCC SHRINKFILE (N'\x81\x27' , 11, TRUNCATEONLY);"
         "ALTER DATABASE [\x81\x5D] SET RECOVERY FULL WITH NO_WAIT;"
         "ALTER DATABASE [\x81\x5D] SET RECOVERY FULL;"},
    };
    // EXPECT_EQ lets the remaining cases run after a mismatch; the database name printed with it
    // tells which case failed.
    for (const Case& c : cases) {
        EXPECT_EQ(ShrinkBatch(c.database, c.logName), c.batch) << c.database.value_or("(default)");
    }
}

}  // namespace
