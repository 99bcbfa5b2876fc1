# One whole run of a drawing-heavy scene at full HD, CPU per run.
add_executable(bench_scenes "${CMAKE_CURRENT_LIST_DIR}/scene_play.cpp")
target_link_libraries(bench_scenes PRIVATE benchmark::benchmark sszek_scenes)
# The headless form the scene tests drive (tests/support/headless_form.h).
target_include_directories(bench_scenes PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(bench_scenes zekdll2)
