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

# Target programs run through cmake/run_under_wine.sh, which keeps Wine's own
# diagnostics out of the programs' output (WINEDEBUG=-all), stops a new prefix
# from offering to install Mono and Gecko, and starts the prefix's wineserver
# once for a whole test suite, detached from the tests' output pipes.
find_program(KORVEX_WINE NAMES wine64 wine)
if(NOT KORVEX_WINE)
  # Debian's wine64 package alone keeps its loader out of the search path.
  find_program(KORVEX_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
endif()
# A build folder configured before the wrapper existed holds the bare Wine
# command in its cache; that is replaced, a command of the user's own is kept.
if(KORVEX_WINE AND (NOT CMAKE_CROSSCOMPILING_EMULATOR OR CMAKE_CROSSCOMPILING_EMULATOR MATCHES "^env;WINEDEBUG=-all;"))
  set(KORVEX_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix for running the tests")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "sh;${CMAKE_CURRENT_LIST_DIR}/../run_under_wine.sh;${KORVEX_WINEPREFIX};${KORVEX_WINE}"
      CACHE STRING "Runs target programs on the build host" FORCE)
endif()
