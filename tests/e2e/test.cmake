# The real sszek on a private X server: screenshots, pointer, input, signals.
find_package(X11 REQUIRED)
# XFixes tells whether the pointer is hidden.
if(NOT X11_Xfixes_FOUND)
  message(FATAL_ERROR "sszek: the end-to-end tests read the pointer through XFixes; install libxfixes-dev")
endif()
sszek_test_folder(e2e X11::X11 X11::Xfixes)
if(TARGET test_e2e)
  add_dependencies(test_e2e sszek zekdll2 sszek_icon)
endif()
