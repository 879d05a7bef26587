#include "app/statement_texts.h"

#include "app/settings.h"

namespace {

// The batch spells the default database name with a capital DB.
const char kShrinkDefaultDatabaseName[] = "BrenvalottiDB";

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Doubles each single-byte occurrence of quote; the second byte of a GBK
// character may have the same value and is left alone.
Text Doubled(const Text& value, char quote)
{
    Text out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(value[i])) && i + 1 < value.size()) {
            out += value[i];
            out += value[++i];
            continue;
        }
        out += value[i];
        if (value[i] == quote) {
            out += quote;
        }
    }
    return out;
}

}  // namespace

Text FileListQuery(const std::optional<Text>& databaseName)
{
    const Text name = databaseName ? Doubled(*databaseName, ']') : kDefaultDatabaseName;
    return "select * from [" + name + "].[dbo].[sysfiles]";
}

Text ShrinkBatch(const std::optional<Text>& databaseName, const Text& logLogicalName)
{
    const Text database =
        databaseName ? "[" + Doubled(*databaseName, ']') + "]" : Text(kShrinkDefaultDatabaseName);
    const Text alter = "ALTER DATABASE " + database + " SET RECOVERY ";
    return alter + "SIMPLE WITH NO_WAIT;" + alter + "SIMPLE;" + "DBCC SHRINKFILE (N'" +
           Doubled(logLogicalName, '\'') + "' , 11, TRUNCATEONLY);" + alter + "FULL WITH NO_WAIT;" +
           alter + "FULL;";
}
