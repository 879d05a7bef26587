// A program whose first call goes to a system function that does not exist:
// the runtime's binding of it is a fatal fault.
#include <windows.h>

#include "runtime/system_function.h"

namespace {

const SystemFunction<DWORD()> missing{L"kernel32.dll", "LogcleanNoSuchFunction"};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return static_cast<int>(missing()); }
