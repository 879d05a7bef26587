#include "util/file_size.h"

#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>

#include <cmath>
#include <cstdint>

#include "runtime/com.h"
#include "runtime/system_function.h"

namespace {

constexpr int kFormatBufferSize = 20;

// Bound on first use, so that shlwapi is not loaded at every start.
const SystemFunction<decltype(StrFormatByteSize64A)> strFormatByteSize64A{L"shlwapi.dll", "StrFormatByteSize64A"};

int64_t TruncateToInt64(double value)
{
    // A size the double cannot hand over as an int64 is no size at all.
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0)) {
        return 0;
    }
    return static_cast<int64_t>(std::trunc(value));
}

int64_t DirectSize(const Text& path)
{
    LARGE_INTEGER size;
    size.QuadPart = 0;
    // _lopen opens for reading in the old compatibility share mode, the path
    // taken in the system's ANSI code page. A file that another process
    // holds without read sharing, or a GBK path that the code page cannot
    // carry, fails here and is measured through the scripting object, which
    // is handed the path converted from GBK.
    const HFILE file = _lopen(path.c_str(), OF_READ);
    if (file == HFILE_ERROR) {
        return 0;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(file));
    if (!GetFileSizeEx(handle, &size)) {
        size.QuadPart = 0;
    }
    _lclose(file);
    return size.QuadPart;
}

// Reaches files that the file API cannot open for reading, such as one that
// another process holds open without read sharing.
int64_t ScriptingSize(const Text& path)
{
    const bool uninitialize = SUCCEEDED(CoInitialize(nullptr));
    int64_t size = 0;
    {
        ComObject fileSystem;
        ComObjectCreate(fileSystem, "scripting.FileSystemObject");
        ComObject file = ComObjectCallForObject(fileSystem, "GetFile", path);
        ComVariant value = ComObjectReadProperty(file, "Size");
        const double number = VariantToNumber(value);
        VariantRelease(value);
        size = TruncateToInt64(number);
        // Both objects go before COM does.
        ComObjectRelease(file);
        ComObjectRelease(fileSystem);
    }
    if (uninitialize) {
        CoUninitialize();
    }
    return size;
}

}  // namespace

Text GetFileSizeText(const Text& path, std::optional<bool> format)
{
    int64_t size = DirectSize(path);
    if (size == 0) {
        size = ScriptingSize(path);
    }
    if (!format.value_or(false)) {
        return ToText(size);
    }
    Text buffer = MakeSpaces(kFormatBufferSize);
    strFormatByteSize64A(size, buffer.data(), kFormatBufferSize);
    Text text(buffer.c_str());
    if (text == "0 字节") {
        text = "0";
    }
    return ReplaceText(text, "字节", "B");
}
