# logclean_test_environment(<name> <standin|freetds> <locale> <out-var>)
#
# The environment of a test (or benchmark) called name: a data directory of
# its own (LOGCLEAN_TEST_DATA) holding the stand-in's scenario and journal,
# the driver registrations and the locale.
function(logclean_test_environment name odbc locale out)
  set(data ${CMAKE_BINARY_DIR}/testdata/${name})
  file(MAKE_DIRECTORY ${data})
  set(env
    LOGCLEAN_TEST_DATA=${data}
    STANDIN_SCENARIO=${data}/scenario.json
    STANDIN_JOURNAL=${data}/journal.jsonl
    LC_ALL=${locale})
  if(odbc STREQUAL "freetds")
    list(APPEND env ODBCSYSINI=${LOGCLEAN_ODBC_FREETDS} FREETDSCONF=${LOGCLEAN_ODBC_FREETDS}/freetds.conf TDSPORT=1433)
  else()
    list(APPEND env ODBCSYSINI=${LOGCLEAN_ODBC_STANDIN})
  endif()
  if(WIN32)
    list(APPEND env LOGCLEAN_BUILD_DIR=${CMAKE_BINARY_DIR})
  endif()
  set(${out} ${env} PARENT_SCOPE)
endfunction()

# logclean_add_test(<name> SOURCES <files...> [LIBS <libs...>]
#                   [ODBC standin|freetds] [LOCALE <locale>] [TIMEOUT <seconds>]
#                   [WINDOWS_ONLY] [HOST_ONLY] [ENV <VAR=value>...])
#
# One GoogleTest executable, run by ctest (under Wine in the cross build).
# Each test gets its own data directory (LOGCLEAN_TEST_DATA), with the
# stand-in's scenario and journal paths inside it, so tests run in parallel.
function(logclean_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 T "WINDOWS_ONLY;HOST_ONLY" "ODBC;LOCALE;TIMEOUT" "SOURCES;LIBS;ENV")
  if((T_WINDOWS_ONLY AND NOT WIN32) OR (T_HOST_ONLY AND WIN32))
    return()
  endif()
  if(NOT T_ODBC)
    set(T_ODBC standin)
  endif()
  if(NOT T_LOCALE)
    set(T_LOCALE zh_CN.UTF-8)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 90)
  endif()

  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  target_link_libraries(${name} PRIVATE test_support)
  add_dependencies(${name} standin_driver)

  logclean_test_environment(${name} ${T_ODBC} ${T_LOCALE} env)
  list(APPEND env ${T_ENV})

  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
endfunction()
