# Cross-building the Windows programs on Debian with MinGW-w64 (package
# g++-mingw-w64-x86-64-posix). The posix flavour gives std::thread; the C and
# C++ runtimes and winpthread are linked in statically, so the programs need
# nothing on Windows beyond the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SSZEK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SSZEK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SSZEK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${SSZEK_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SSZEK_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests of the cross build run under Wine where it is installed.
find_program(SSZEK_WINE NAMES wine wine64)
if(SSZEK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SSZEK_WINE})
endif()
