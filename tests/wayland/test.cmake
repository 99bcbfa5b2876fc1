find_package(ZLIB REQUIRED)
sszek_test_folder(wayland sszek_wayland ZLIB::ZLIB)
# The tests' own small compositor, for what a real one always offers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_SERVER REQUIRED IMPORTED_TARGET wayland-server)
target_link_libraries(test_wayland PRIVATE PkgConfig::WAYLAND_SERVER)
