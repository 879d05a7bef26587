// Column indexes of the class count from 0; ODBC numbers columns from 1.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>

#include <cstdint>
#include <optional>

// index + 1 (so -1 is ODBC's bookmark column 0); none when ODBC's 16-bit
// column number cannot hold it, which would otherwise wrap to another column.
inline std::optional<SQLUSMALLINT> OdbcColumnNumber(int32_t index)
{
    const int64_t number = static_cast<int64_t>(index) + 1;
    if (number < 0 || number > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<SQLUSMALLINT>(number);
}
