# One whole run of a drawing-heavy scene at full HD, CPU per run.
add_executable(bench_scenes "${CMAKE_CURRENT_LIST_DIR}/scene_play.cpp")
target_link_libraries(bench_scenes PRIVATE benchmark::benchmark sszek_scenes)
add_dependencies(bench_scenes zekdll2)
