# sszek at rest on an X server: time to its first frame, CPU and peak memory
# before the first scene. Run through bench/idle_run.sh, which starts Xvfb.
find_package(X11 REQUIRED)
add_executable(bench_idle "${CMAKE_CURRENT_LIST_DIR}/idle_saver.cpp")
target_link_libraries(bench_idle PRIVATE X11::X11)
target_compile_definitions(bench_idle PRIVATE SSZEK_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
add_dependencies(bench_idle sszek zekdll2)

# Exec to first frame of sszek beside fontglide's background paint, each on
# its own Xvfb. Run through bench/first_frame.sh.
add_executable(bench_first_frame "${CMAKE_CURRENT_LIST_DIR}/first_frame.cpp")
target_link_libraries(bench_first_frame PRIVATE X11::X11)
add_dependencies(bench_first_frame sszek zekdll2)

# The floor under that start: the server's copy of the root, then a window of
# one colour. Started by bench/first_frame.sh --floor.
add_executable(bench_copy_then_cover "${CMAKE_CURRENT_LIST_DIR}/copy_then_cover.cpp")
target_link_libraries(bench_copy_then_cover PRIVATE X11::X11)
