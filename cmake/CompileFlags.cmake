# The language and the flags of every build of the project's sources, the
# native half of a cross build included.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# Exactness: every value is rounded where the arithmetic says so, so no fused
# multiply-add and no fast-math anywhere.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-exceptions -fno-rtti)

# The header of basin_explorer's layer types, which backend.h and rects.h
# include: on Windows the system's own, elsewhere the layer's declarations of
# the same names. The build chooses it, so that no shared header switches on
# the platform.
if(WIN32)
  add_compile_definitions(LAYER_TYPES_HEADER="windows.h")
else()
  add_compile_definitions(LAYER_TYPES_HEADER="basin_explorer/platform/types.h")
endif()
