#include "runtime/system_function.h"

#include "runtime/program.h"

AnySystemFunction BindSystemFunction(const wchar_t* dll, const char* name)
{
    // Bound functions stay for the process's life; so does their DLL.
    HMODULE module = LoadLibraryW(dll);
    FARPROC function = module != nullptr ? GetProcAddress(module, name) : nullptr;
    if (function == nullptr) {
        FatalError("无法绑定系统函数 " + Text(name));
    }
    return reinterpret_cast<AnySystemFunction>(function);
}
