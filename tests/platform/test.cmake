find_package(X11 REQUIRED)
sszek_test_folder(platform sszek_platform X11::X11)
if(TARGET test_platform)
  # For support/xvfb.h.
  target_include_directories(test_platform PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
