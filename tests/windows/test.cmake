# The tests of the Windows build, run under Wine: the platform-independent
# aphorism tests and the DLL and zek.exe as Windows loads and runs them.
set(aphorism_tests "${CMAKE_CURRENT_LIST_DIR}/../aphorism")
add_executable(test_windows
  ${aphorism_tests}/sentences_test.cpp
  ${aphorism_tests}/tables_test.cpp
  ${aphorism_tests}/concurrency_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dll_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zek_exe_test.cpp)
target_include_directories(test_windows PRIVATE ${aphorism_tests})
target_link_libraries(test_windows PRIVATE GTest::gtest_main zek_core zek_headers)
target_compile_definitions(test_windows PRIVATE
  SSZEK_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
  ZEK_WORDS_FILE="${aphorism_tests}/words.txt"
  ZEK_EXPECTED_VERSION="${PROJECT_VERSION}")
add_dependencies(test_windows zekdll2 zek)
# One Wine process for the whole program: Wine's start costs seconds.
add_test(NAME windows.unit COMMAND test_windows)
set_tests_properties(windows.unit PROPERTIES TIMEOUT 600)

# The end-to-end test's stand-in for the settings dialog's preview window.
add_executable(preview_host WIN32 ${CMAKE_CURRENT_LIST_DIR}/preview_host.cpp)
target_link_options(preview_host PRIVATE -mconsole)
