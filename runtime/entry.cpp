// The process's entry point, apart from the rest of the runtime so that test
// executables can use the runtime with a main of their own.
#include <windows.h>

#include "runtime/program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const int code = ProgramStart();
    RunExitRoutines();
    // Workers still blocked in a driver call end with the process.
    ExitProcess(static_cast<UINT>(code));
}
