find_package(X11 REQUIRED)
sszek_test_folder(platform sszek_platform X11::X11)
