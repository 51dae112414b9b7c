# The platform-free libraries of the two programs, defined once for the main
# build and for the icon tool's native build inside a cross build
# (tools/icons/host), so that both compile the same sources with the same
# flags. `root` is the project's source folder.

# The sources of basin_core, under `root`, in `variable`: the web build
# compiles them into each of its programs with that build's own flags.
function(basin_core_sources root variable)
  set(dir ${root}/basin_explorer)
  set(${variable} ${dir}/newton/newton.cpp ${dir}/newton/newton_vector.cpp
      ${dir}/newton/newton_avx2.cpp ${dir}/newton/newton_neon.cpp ${dir}/view.cpp PARENT_SCOPE)
endfunction()

# basin_core: the Newton kernel with its vector paths, and the view. The
# AVX2 path alone is compiled for AVX2 (never FMA); the processor is asked at
# run time whether it may run. A compiler for another processor refuses the
# flag, and the path is then left out. The NEON path needs no flag: a 64-bit
# ARM compiler has Advanced SIMD by default, and other compilers build its
# unit as stubs.
function(add_basin_core root)
  set(dir ${root}/basin_explorer)
  basin_core_sources(${root} sources)
  add_library(basin_core STATIC ${sources})
  target_include_directories(basin_core PUBLIC ${root})
  include(CheckCXXCompilerFlag)
  # Quiet: a compiler for another processor refusing the flag is no failure
  # (its "Failed" line reads as one); an x86-64 compiler that refuses it is
  # worth a line of its own.
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_compiler_flag(-mavx2 BASIN_COMPILER_HAS_AVX2)
  if(BASIN_COMPILER_HAS_AVX2)
    set_source_files_properties(${dir}/newton/newton_avx2.cpp PROPERTIES COMPILE_OPTIONS -mavx2)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    message(STATUS "basin_core: the compiler refuses -mavx2; the AVX2 path is left out")
  endif()
endfunction()

# orbit_core: the standard map, the orbit field and the kick schedule.
function(add_orbit_core root)
  set(dir ${root}/orbit_animator)
  add_library(orbit_core STATIC ${dir}/standard_map.cpp ${dir}/kick_schedule.cpp)
  target_include_directories(orbit_core PUBLIC ${root})
endfunction()
