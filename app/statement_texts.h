// The texts of the two statements the tool sends, built from the settings.
#pragma once

#include <optional>

#include "runtime/text.h"

// The file-list query on sysfiles. A configured name, between the brackets
// already there, has each closing bracket doubled; none: the default name.
Text FileListQuery(const std::optional<Text>& databaseName);

// The shrink batch, one statement text. A configured database name goes in
// between square brackets with each closing bracket doubled, the default
// unbracketed as "BrenvalottiDB"; each single quote of the log file's
// logical name is doubled.
Text ShrinkBatch(const std::optional<Text>& databaseName, const Text& logLogicalName);
