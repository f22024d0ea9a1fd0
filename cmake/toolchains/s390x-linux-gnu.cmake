# Cross build for 64-bit IBM Z, a big-endian Linux host: it proves the byte
# order conversions, which a little-endian build never exercises. The programs
# are linked statically so that qemu-s390x runs them without a target sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest runs every test binary through the emulator, and the whole-program
# tests put it in front of the programs they spawn (binfmt may not be set up).
find_program(KORVEX_QEMU_S390X NAMES qemu-s390x qemu-s390x-static)
if(KORVEX_QEMU_S390X AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KORVEX_QEMU_S390X}" CACHE STRING "Runs target programs on the build host")
endif()
