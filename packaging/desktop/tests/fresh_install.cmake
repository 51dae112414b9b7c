# cmake -DSOURCE_DIR=... -DBUILD_DIR=... -P fresh_install.cmake
# An install right after ./run.sh: a fresh build folder, configured as the
# release preset configures it, in which only basin_explorer is built; then
# cmake --install into a staging folder (DESTDIR). The install must build
# what it needs and put every file in place: both programs, their manual
# pages, metadata, menu entries and icons. BUILD_DIR is removed first and
# again at the end.
file(REMOVE_RECURSE ${BUILD_DIR})
set(stage ${BUILD_DIR}/stage)
set(prefix /usr/local)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
endfunction()

run("the configure" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR}
    -DCMAKE_BUILD_TYPE=Release -DVISUALISERS_TESTS=OFF -DVISUALISERS_BENCH=OFF)
run("the build of basin_explorer alone"
    ${CMAKE_COMMAND} --build ${BUILD_DIR} --target basin_explorer --parallel 2)
run("the install" ${CMAKE_COMMAND} -E env DESTDIR=${stage}
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(missing)
foreach(program basin_explorer orbit_animator)
  foreach(file bin/${program} share/man/man1/${program}.1.gz
               share/applications/${program}.desktop
               share/icons/hicolor/256x256/apps/${program}.png)
    if(NOT EXISTS ${stage}${prefix}/${file})
      list(APPEND missing ${file})
    endif()
  endforeach()
endforeach()
file(GLOB metainfo ${stage}${prefix}/share/metainfo/*.metainfo.xml)
list(LENGTH metainfo metainfoCount)
if(NOT metainfoCount EQUAL 2)
  list(APPEND missing "the two metainfo files")
endif()
file(REMOVE_RECURSE ${BUILD_DIR})
if(missing)
  message(FATAL_ERROR "the install left out: ${missing}")
endif()
