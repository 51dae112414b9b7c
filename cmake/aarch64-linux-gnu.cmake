# Cross-compiling for 64-bit ARM Linux (Debian arm64, Raspberry Pi OS 64-bit)
# with Debian's g++-aarch64-linux-gnu, against the arm64 libraries of
# Debian's multiarch (the -dev:arm64 packages, under /usr/include and
# /usr/lib/aarch64-linux-gnu). Tests run their programs through qemu-user's
# qemu-aarch64 (Debian qemu-user): plain, without -L, it finds the multiarch
# /lib/ld-linux-aarch64.so.1 and its libraries; with -L /usr/aarch64-linux-gnu
# the toolchain's own ld.so would load the multiarch libc through the host's
# ld.so.cache, and threads then hang in pthread_create.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(Aarch64Triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${Aarch64Triplet}-gcc)
set(CMAKE_CXX_COMPILER ${Aarch64Triplet}-g++)

find_program(Aarch64Emulator qemu-aarch64)
if(Aarch64Emulator)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${Aarch64Emulator})
endif()

# Libraries and headers of the target only; programs (pkg-config, gzip,
# dpkg) of the build machine. pkg-config reads the arm64 .pc files.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${Aarch64Triplet}/pkgconfig:/usr/share/pkgconfig)
