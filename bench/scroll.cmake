# One tick of the scrolling aphorism (move the label, compose, present) on a
# headless screen, at full HD and 4K.
add_executable(bench_scroll "${CMAKE_CURRENT_LIST_DIR}/scroll_tick.cpp")
target_link_libraries(bench_scroll PRIVATE benchmark::benchmark sszek_scenes)
# The headless form the scene tests drive (tests/support/headless_form.h).
target_include_directories(bench_scroll PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(bench_scroll zekdll2)
