# The shipped exe is one file that runs on any Windows: it imports system DLLs
# only (nothing of the compiler's runtime beside it), carries no debug
# information and is at most 1 MB; and it leaves out of its start the DLLs
# that the start does not need.
#   cmake -DEXE=<logclean.exe> -DOBJDUMP=<mingw objdump> -P shipped_exe_check.cmake
cmake_minimum_required(VERSION 3.25)
set(limit 1048576)
# What Windows itself provides; a DLL outside this list would have to ship
# with the exe.
set(system_dlls kernel32.dll user32.dll gdi32.dll comctl32.dll ole32.dll oleaut32.dll shell32.dll
    shlwapi.dll odbc32.dll msvcrt.dll)

# System DLLs that the start does without (the runtime binds oleaut32 and
# shlwapi at their first use; the command line is split by msvcrt): an import
# would load one, with what it imports, at every start.
set(not_at_start shell32.dll shlwapi.dll oleaut32.dll)

if(NOT EXISTS "${EXE}")
  message(FATAL_ERROR "no shipped exe at ${EXE}")
endif()
file(SIZE "${EXE}" size)
if(size GREATER limit)
  message(FATAL_ERROR "${EXE} is ${size} bytes, more than ${limit}")
endif()

execute_process(COMMAND "${OBJDUMP}" -p -h "${EXE}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" entries "${dump}")
if(NOT entries)
  message(FATAL_ERROR "no import table found in ${EXE}")
endif()
set(imports)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "DLL Name: *" "" name "${entry}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" name)
  list(APPEND imports ${name})
  if(name IN_LIST not_at_start)
    message(FATAL_ERROR "${EXE} imports ${name}, which the start does without (runtime/system_function.h)")
  endif()
  if(NOT name IN_LIST system_dlls)
    message(FATAL_ERROR "${EXE} imports ${name}, which is not a system DLL")
  endif()
endforeach()
if(dump MATCHES "\\.debug_")
  message(FATAL_ERROR "${EXE} still carries debug sections")
endif()
message(STATUS "${EXE}: ${size} bytes, imports ${imports}")
