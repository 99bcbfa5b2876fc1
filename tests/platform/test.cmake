find_package(X11 REQUIRED)
sszek_test_folder(platform sszek_platform X11::X11)
if(TARGET test_platform)
  # The SDL back end is opened from its module, as sszek opens it.
  sszek_lend_to_sdl_module(test_platform)
endif()
