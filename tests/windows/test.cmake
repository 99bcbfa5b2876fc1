# The tests of the Windows build, run under Wine: the aphorism tests that
# hold on both systems and the DLL and zek.exe as Windows loads and runs them.
set(aphorism_tests "${CMAKE_CURRENT_LIST_DIR}/../aphorism")
add_executable(test_windows
  ${aphorism_tests}/sentences_test.cpp
  ${aphorism_tests}/tables_test.cpp
  ${aphorism_tests}/concurrency_test.cpp
  ${aphorism_tests}/entry_points_test.cpp
  ${aphorism_tests}/zek_command_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dll_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zek_exe_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp
  # The picture the X build shows as its icon, to compare sszek.scr's with.
  ${CMAKE_SOURCE_DIR}/saver/shell/program_icon.cpp ${CMAKE_SOURCE_DIR}/saver/runtime/xpm_image.cpp)
target_include_directories(test_windows PRIVATE ${aphorism_tests} ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_SOURCE_DIR}/saver)
target_link_libraries(test_windows PRIVATE GTest::gtest_main zek_core zek_headers version)
target_compile_definitions(test_windows PRIVATE
  SSZEK_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
  ZEK_WORDS_FILE="${aphorism_tests}/words.txt"
  ZEK_EXPECTED_VERSION="${PROJECT_VERSION}")
add_dependencies(test_windows zekdll2 zek sszek)
# One Wine process for the whole program: Wine's start costs seconds.
add_test(NAME windows.unit COMMAND test_windows)
set_tests_properties(windows.unit PROPERTIES TIMEOUT 600)

# The end-to-end test's stand-in for the settings dialog's preview window.
add_executable(preview_host WIN32 ${CMAKE_CURRENT_LIST_DIR}/preview_host.cpp)
target_link_options(preview_host PRIVATE -mconsole)

# The form runtime's tests, headless on the virtual clock, with the Windows
# drawing and text underneath.
# values_test.cpp sets up C library locales and time zones, a Linux matter.
set(runtime_tests
  ${CMAKE_CURRENT_LIST_DIR}/../runtime/controls_test.cpp ${CMAKE_CURRENT_LIST_DIR}/../runtime/timers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../runtime/frame_rate_overlay_test.cpp ${CMAKE_CURRENT_LIST_DIR}/../runtime/xpm_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_fallback_test.cpp ${CMAKE_CURRENT_LIST_DIR}/../canvas/canvas_test.cpp)
add_executable(test_windows_runtime ${runtime_tests})
target_link_libraries(test_windows_runtime PRIVATE GTest::gtest_main sszek_runtime)
target_compile_definitions(test_windows_runtime PRIVATE SSZEK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_test(NAME windows.runtime COMMAND test_windows_runtime)
set_tests_properties(windows.runtime PROPERTIES TIMEOUT 600)

# How the Windows build reads its command line: window handles as wide as a
# pointer, the desktop's switches.
add_executable(test_windows_shell ${CMAKE_CURRENT_LIST_DIR}/../shell/host_window_id_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../shell/windows_switches_test.cpp)
target_link_libraries(test_windows_shell PRIVATE GTest::gtest_main sszek_shell)
add_test(NAME windows.shell COMMAND test_windows_shell)
set_tests_properties(windows.shell PROPERTIES TIMEOUT 600)

# The scenes' tests, headless on the virtual clock: what each scene prints,
# draws and times, with the Windows drawing and text and zekdll2.dll. Those
# that run the built program as a Linux process stay with the Linux build.
set(scene_tests
  ${CMAKE_CURRENT_LIST_DIR}/../scene_engine/aphorism_scenes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../scene_engine/dispatcher_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../scene_engine/terminal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../scene_engine/text_cursor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../show/clock_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../show/figures_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../show/pledge_test.cpp)
add_executable(test_windows_scenes ${scene_tests})
target_link_libraries(test_windows_scenes PRIVATE GTest::gtest_main sszek_scenes)
target_include_directories(test_windows_scenes PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_compile_options(test_windows_scenes PRIVATE -include ${CMAKE_CURRENT_LIST_DIR}/posix_environment.h)
target_compile_definitions(test_windows_scenes PRIVATE SSZEK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  SSZEK_BINARY_DIR="${CMAKE_BINARY_DIR}" SSZEK_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
add_dependencies(test_windows_scenes zekdll2)
add_test(NAME windows.scenes COMMAND test_windows_scenes)
set_tests_properties(windows.scenes PROPERTIES TIMEOUT 900)

# The Win32 back end's monitors, on two monitors side by side: Wine on a
# nested two-head X server, in a Wine prefix of the test's own.
enable_language(RC)
set(SSZEK_MANIFEST "${CMAKE_SOURCE_DIR}/saver/windows/sszek.manifest")
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/monitors_test.rc" "1 24 \"${SSZEK_MANIFEST}\"\n")
add_executable(test_windows_monitors ${CMAKE_CURRENT_LIST_DIR}/monitors_test.cpp
  "${CMAKE_CURRENT_BINARY_DIR}/monitors_test.rc")
set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/monitors_test.rc" PROPERTIES OBJECT_DEPENDS "${SSZEK_MANIFEST}")
target_link_libraries(test_windows_monitors PRIVATE GTest::gtest_main sszek_platform)
add_test(NAME windows.monitors
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/on_two_monitors.sh" "${CMAKE_BINARY_DIR}/wineprefix-two-monitors"
    "${SSZEK_WINE}" $<TARGET_FILE:test_windows_monitors> --gtest_filter=WindowsMonitors.*)
# Wine's virtual desktop, whose size a program may change; its explorer ends
# with status 0 whatever the test did, so the test's own summary decides.
add_test(NAME windows.monitors_change
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/on_two_monitors.sh" "${CMAKE_BINARY_DIR}/wineprefix-two-monitors"
    "${SSZEK_WINE}" explorer /desktop=sszek-test,1920x1080 $<TARGET_FILE:test_windows_monitors>
    --gtest_filter=WindowsMonitorsInAVirtualDesktop.*)
# The show itself on those two monitors.
add_test(NAME windows.monitors_show
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/on_two_monitors.sh" "${CMAKE_BINARY_DIR}/wineprefix-two-monitors"
    bash "${CMAKE_CURRENT_LIST_DIR}/two_monitor_show.sh" "${SSZEK_WINE}" $<TARGET_FILE:sszek>)
set_tests_properties(windows.monitors windows.monitors_change windows.monitors_show PROPERTIES TIMEOUT 600
  RESOURCE_LOCK wineprefix-two-monitors)
set_tests_properties(windows.monitors_show PROPERTIES FAIL_REGULAR_EXPRESSION "FAIL:")
set_tests_properties(windows.monitors_change PROPERTIES
  PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\." FAIL_REGULAR_EXPRESSION "FAILED")
