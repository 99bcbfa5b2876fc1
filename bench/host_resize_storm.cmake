# What a storm of resizes of a host's window costs sszek. Run through
# bench/host_resize_storm.sh, which starts Xvfb.
find_package(X11 REQUIRED)
add_executable(bench_host_resize_storm "${CMAKE_CURRENT_LIST_DIR}/host_resize_storm.cpp")
target_link_libraries(bench_host_resize_storm PRIVATE X11::X11)
target_compile_definitions(bench_host_resize_storm PRIVATE SSZEK_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
add_dependencies(bench_host_resize_storm sszek zekdll2)
