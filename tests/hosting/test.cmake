find_package(X11 REQUIRED)
sszek_test_folder(hosting sszek_shell X11::X11)
if(TARGET test_hosting)
  add_dependencies(test_hosting sszek zek zekdll2)
  target_compile_definitions(test_hosting PRIVATE SSZEK_CMAKE_COMMAND="${CMAKE_COMMAND}")
  # For making PNG files, good and bad, to give as the desktop.
  find_package(ZLIB REQUIRED)
  target_link_libraries(test_hosting PRIVATE ZLIB::ZLIB)
endif()
