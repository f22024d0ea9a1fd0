# Cross build for 64-bit Windows with MinGW-w64 (the posix thread model, which
# the test framework needs), linked statically so that the programs carry no
# runtime DLLs. Tests run under Wine in a throw-away prefix inside the build
# folder, so no user's own Wine setup is read or changed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# WINEDEBUG=-all keeps Wine's own diagnostics out of the programs' output;
# the DLL overrides stop a new prefix from offering to install Mono and Gecko.
find_program(KORVEX_WINE NAMES wine64 wine)
if(NOT KORVEX_WINE)
  # Debian's wine64 package alone keeps its loader out of the search path.
  find_program(KORVEX_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
endif()
if(KORVEX_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(KORVEX_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix for running the tests")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "env;WINEDEBUG=-all;WINEPREFIX=${KORVEX_WINEPREFIX};WINEDLLOVERRIDES=mscoree,mshtml=;${KORVEX_WINE}"
      CACHE STRING "Runs target programs on the build host")
endif()
