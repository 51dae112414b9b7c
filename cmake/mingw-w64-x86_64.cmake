# Cross-compiling for 64-bit Windows with mingw-w64 (Debian packages
# g++-mingw-w64-x86-64 and binutils-mingw-w64-x86-64). Only the compilers,
# the resource compiler and the search roots; what to link lives with the
# targets.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MingwTriplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MingwTriplet}-gcc)
set(CMAKE_CXX_COMPILER ${MingwTriplet}-g++)
set(CMAKE_RC_COMPILER ${MingwTriplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MingwTriplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
