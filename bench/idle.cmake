# sszek at rest on an X server: time to its first frame, CPU and peak memory
# before the first scene. Run through bench/idle_run.sh, which starts Xvfb.
find_package(X11 REQUIRED)
add_executable(bench_idle "${CMAKE_CURRENT_LIST_DIR}/idle_saver.cpp")
target_link_libraries(bench_idle PRIVATE X11::X11)
target_compile_definitions(bench_idle PRIVATE SSZEK_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
add_dependencies(bench_idle sszek zekdll2)
