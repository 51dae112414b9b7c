# Building for the browser with Debian's emscripten package: its own platform
# description, and NODE_PATH for every compile and link, since the package's
# JavaScript optimiser (any -O1 and above) needs node-acorn from
# /usr/share/nodejs. What to link lives with the targets.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(EmscriptenEnvironment env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_COMPILER_LAUNCHER ${EmscriptenEnvironment})
set(CMAKE_CXX_LINKER_LAUNCHER ${EmscriptenEnvironment})
set(CMAKE_C_COMPILER_LAUNCHER ${EmscriptenEnvironment})
set(CMAKE_C_LINKER_LAUNCHER ${EmscriptenEnvironment})
