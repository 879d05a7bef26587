# The routines that need Windows itself. The size wording is the system's,
# whose language follows the code page that Wine takes from LC_ALL (C.UTF-8:
# 1252, see wide_text.cmake).
logclean_add_test(util_file_size_test SOURCES file_size_test.cpp LIBS util WINDOWS_ONLY
                  LOCALE zh_CN.UTF-8 ENV EXPECTED_ANSI_CODE_PAGE=936)
logclean_add_test(util_file_size_c_test SOURCES file_size_test.cpp LIBS util WINDOWS_ONLY
                  LOCALE C.UTF-8 ENV EXPECTED_ANSI_CODE_PAGE=1252)
# Alone in its process: it watches for a DLL that nothing else may load first.
logclean_add_test(util_file_size_direct_test SOURCES file_size_direct_test.cpp LIBS util WINDOWS_ONLY)
logclean_add_test(util_pumping_delay_test SOURCES pumping_delay_test.cpp LIBS util WINDOWS_ONLY)
logclean_add_test(util_timed_message_box_test SOURCES timed_message_box_test.cpp LIBS util WINDOWS_ONLY)
if(WIN32)
  # The window search walks every top-level window of the desktop in one
  # pass; windows that other tests make and destroy meanwhile would cut the
  # pass short or reorder it.
  set_tests_properties(util_timed_message_box_test PROPERTIES RUN_SERIAL TRUE)
endif()
