# The language and the flags of every build of the project's sources, the
# native half of a cross build included.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# Exactness: every value is rounded where the arithmetic says so, so no fused
# multiply-add and no fast-math anywhere.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-exceptions -fno-rtti)
