find_package(ZLIB REQUIRED)
sszek_test_folder(wayland sszek_wayland ZLIB::ZLIB)
