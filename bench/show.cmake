# How fast the virtual clock plays a recording of the whole show.
add_executable(bench_show "${CMAKE_CURRENT_LIST_DIR}/show_record.cpp")
target_link_libraries(bench_show PRIVATE benchmark::benchmark sszek_scenes)
add_dependencies(bench_show zekdll2)
# The whole-process CPU and memory benchmark under Xvfb is a script:
# bench/show_fullscreen.sh [path/to/sszek] [seconds]
