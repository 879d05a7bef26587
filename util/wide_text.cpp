#include "util/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/bytes_address.h"
#include "util/startup.h"

ByteArray WideToMultiByteBytes(const ByteArray& wideBytes, int32_t page)
{
    // Whole code units only, and one zero unit more, so that the text is
    // terminated whether or not the input holds a terminator.
    const size_t units = wideBytes.size() / 2;
    std::vector<WCHAR> working(units + 1, 0);
    if (units > 0) {
        std::memcpy(working.data(), BytesDataAddress(wideBytes), units * 2);
    }
    if (lstrlenW(working.data()) <= 0) {
        return ByteArray();
    }
    const UINT codePageId = static_cast<UINT>(page);
    const int size = WideCharToMultiByte(codePageId, 0, working.data(), -1, nullptr, 0, nullptr, nullptr);
    if (size == 0) {
        return ByteArray();
    }
    ByteArray out = MakeZeroBytes(size);
    // Not examined: the length is whatever the zero-filled buffer holds.
    WideCharToMultiByte(codePageId, 0, working.data(), -1, reinterpret_cast<LPSTR>(BytesDataAddressOrNull(out)), size,
                        nullptr, nullptr);
    const auto end = std::find(out.begin(), out.end(), 0);
    return BytesFromPointer(BytesDataAddress(out), static_cast<int>(end - out.begin()));
}

Text WideToTextCp(const ByteArray& wideBytes, std::optional<int32_t> page)
{
    return ReadBytesAs(WideToMultiByteBytes(wideBytes, page.value_or(CP_ACP)), kBytesKindText);
}

Text WideToText(const ByteArray& wideBytes) { return WideToTextCp(wideBytes, codePage); }
