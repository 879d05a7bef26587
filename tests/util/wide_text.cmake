# WideToTextCp without a code page follows the process's ANSI code page, which
# Wine takes from LC_ALL: once with 936, once with 1252. C.UTF-8 gives 1252 as
# C does, but leaves Wine the UTF-8 file names of Linux: under C it cannot
# name a file of a tree below 下载, not even the test's own exe.
logclean_add_test(util_wide_text_test SOURCES wide_text_test.cpp LIBS util WINDOWS_ONLY
                  LOCALE zh_CN.UTF-8 ENV EXPECTED_ANSI_CODE_PAGE=936)
logclean_add_test(util_wide_text_c_test SOURCES wide_text_test.cpp LIBS util WINDOWS_ONLY
                  LOCALE C.UTF-8 ENV EXPECTED_ANSI_CODE_PAGE=1252)
