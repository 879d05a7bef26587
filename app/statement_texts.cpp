#include "app/statement_texts.h"

#include "app/settings.h"

namespace {

// The batch spells the default database name with a capital DB.
const char kShrinkDefaultDatabaseName[] = "BrenvalottiDB";

// Doubles each quote; the text operations never match the second byte of a
// GBK character, which may have the same value.
Text Doubled(const Text& value, const char* quote) { return ReplaceText(value, quote, Text(quote) + quote); }

}  // namespace

Text FileListQuery(const std::optional<Text>& databaseName)
{
    const Text name = databaseName ? Doubled(*databaseName, "]") : kDefaultDatabaseName;
    return "select * from [" + name + "].[dbo].[sysfiles]";
}

Text ShrinkBatch(const std::optional<Text>& databaseName, const Text& logLogicalName)
{
    const Text database = databaseName ? "[" + Doubled(*databaseName, "]") + "]" : Text(kShrinkDefaultDatabaseName);
    const Text alter = "ALTER DATABASE " + database + " SET RECOVERY ";
    return alter + "SIMPLE WITH NO_WAIT;" + alter + "SIMPLE;" + "DBCC SHRINKFILE (N'" + Doubled(logLogicalName, "'") +
           "' , 11, TRUNCATEONLY);" + alter + "FULL WITH NO_WAIT;" + alter + "FULL;";
}
