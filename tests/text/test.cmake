sszek_test_folder(text sszek_runtime)
# The test takes over calls Pango makes into GLib and fontconfig; linked
# against them, the program's own versions are the ones Pango finds.
if(TARGET test_text)
  pkg_check_modules(TEXT_TEST_PANGO REQUIRED IMPORTED_TARGET pangoft2 fontconfig glib-2.0)
  target_link_libraries(test_text PRIVATE PkgConfig::TEXT_TEST_PANGO)
  # Linked, but called only through Pango: kept all the same.
  target_link_options(test_text PRIVATE -Wl,--no-as-needed)
endif()
