# The real sszek on a private X server: screenshots, pointer, input, signals.
find_package(X11 REQUIRED)
sszek_test_folder(e2e X11::X11 X11::Xfixes)
if(TARGET test_e2e)
  add_dependencies(test_e2e sszek zekdll2 sszek_icon)
endif()
