# The drawing cases against Cairo's canvas, and against the plain-pixel canvas
# the Windows build draws with, so both are held to the same pixels here.
sszek_test_folder(canvas sszek_runtime)
add_executable(test_pixel_canvas ${CMAKE_CURRENT_LIST_DIR}/canvas_test.cpp)
target_link_libraries(test_pixel_canvas PRIVATE GTest::gtest_main sszek_pixel_canvas)
gtest_discover_tests(test_pixel_canvas TEST_PREFIX "PixelCanvas." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
