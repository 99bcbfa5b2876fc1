# ZEK calls per second through the loaded library, one thread and eight, and
# the shared sequence alone as the limit.
add_executable(bench_aphorism "${CMAKE_CURRENT_LIST_DIR}/aphorism_zek.cpp")
target_link_libraries(bench_aphorism PRIVATE benchmark::benchmark zek_core zek_headers ${CMAKE_DL_LIBS})
add_dependencies(bench_aphorism zekdll2)
target_compile_definitions(bench_aphorism PRIVATE ZEK_BUILT_LIBRARY="$<TARGET_FILE:zekdll2>")
