# How fast the virtual clock plays a recording of the whole show.
add_executable(bench_show "${CMAKE_CURRENT_LIST_DIR}/show_record.cpp")
target_link_libraries(bench_show PRIVATE benchmark::benchmark sszek_scenes)
# The headless form the scene tests drive (tests/support/headless_form.h).
target_include_directories(bench_show PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(bench_show zekdll2)
# Two recordings compared frame by frame, for bench/record_speed.sh.
add_executable(bench_compare_frames "${CMAKE_CURRENT_LIST_DIR}/compare_frames.cpp")
target_link_libraries(bench_compare_frames PRIVATE sszek_shell)
# The whole-process CPU and memory benchmark under Xvfb is a script:
# bench/show_fullscreen.sh [path/to/sszek] [seconds]
