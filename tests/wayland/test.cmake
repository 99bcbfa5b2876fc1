find_package(ZLIB REQUIRED)
# The tests' own small compositor, for what a real one always offers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_SERVER REQUIRED IMPORTED_TARGET wayland-server)
find_program(SSZEK_WAYLAND_SCANNER wayland-scanner REQUIRED)
# sszek_platform for the headless platform's type, which UBSan's checks of
# virtual calls through platform.h refer to.
sszek_test_folder(wayland sszek_wayland sszek_platform ZLIB::ZLIB PkgConfig::WAYLAND_SERVER)

# The fake compositor speaks screencopy's server side; the interfaces' code
# is the client's, already in sszek_wayland.
set(screencopy_xml "${CMAKE_SOURCE_DIR}/saver/platform/wayland/protocols/wlr-screencopy-unstable-v1.xml")
set(server_out "${CMAKE_CURRENT_BINARY_DIR}/wayland-server-protocols")
set(server_header "${server_out}/wlr-screencopy-unstable-v1-server-protocol.h")
add_custom_command(
  OUTPUT "${server_header}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${server_out}"
  COMMAND "${SSZEK_WAYLAND_SCANNER}" server-header "${screencopy_xml}" "${server_header}"
  DEPENDS "${screencopy_xml}"
  COMMENT "Generating the server header of the screencopy protocol for the tests"
  VERBATIM)
target_sources(test_wayland PRIVATE "${server_header}")
target_include_directories(test_wayland PRIVATE "${server_out}")
