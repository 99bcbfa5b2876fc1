# Every file the build installs is either in the Debian package's list or
# named as left out, so a new install rule cannot break the package build.
add_test(NAME Debian.PackageListsEveryInstalledFile
  COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/install_list_check.sh" "${CMAKE_COMMAND}" "${CMAKE_BINARY_DIR}"
    "${CMAKE_SOURCE_DIR}/debian")
# No SDL in what is installed or asked for, and programs that lend nothing
# of their own to a module.
add_test(NAME Debian.InstalledBinariesNeedNoSdlAndExportNothingOfTheirOwn
  COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/binaries_check.sh" "${CMAKE_COMMAND}" "${CMAKE_BINARY_DIR}"
    "${CMAKE_SOURCE_DIR}")
