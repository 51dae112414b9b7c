# The Debian package of both programs: cmake --build --preset release
# --target package writes build/<package>_<version>_<arch>.deb with CPack's
# DEB generator. It holds everything the install rules put under /usr (the
# programs, menu entries, icons, manual pages, AppStream metadata) and the
# component "debian" (copyright and changelog). Dependencies are read from
# the binaries by dpkg-shlibdeps (Debian's dpkg-dev).
set(DebianPackageName visualisers)
set(DebianRevision 1)
set(DebianPackageVersion ${PROJECT_VERSION}-${DebianRevision})
# The AppStream ids are <prefix>.<program>, in reverse-DNS form.
set(AppStreamIdPrefix org.visualisers)

# The changelog's latest entry names the version the package gets; a new
# version needs a new entry.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelogTop LIMIT_COUNT 1)
if(NOT changelogTop MATCHES "^${DebianPackageName} \\(${DebianPackageVersion}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${changelogTop}\", "
                      "not with an entry for ${DebianPackageName} ${DebianPackageVersion}")
endif()
# Its trailer names the maintainer and the release date, as
# " -- Name <address>  Tue, 22 Dec 2026 19:30:00 +0000".
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT trailer MATCHES "^ -- (.+>)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "packaging/changelog: no maintainer and date in \"${trailer}\"")
endif()
set(DebianMaintainer "${CMAKE_MATCH_1}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_3} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
math(EXPR day "${CMAKE_MATCH_2}")
if(month LESS 10)
  set(month 0${month})
endif()
if(day LESS 10)
  set(day 0${day})
endif()
set(ReleaseDate ${CMAKE_MATCH_4}-${month}-${day})

# The package's architecture, as dpkg names the machine's; without dpkg (not
# a Debian system) there is no package to build.
find_program(DPKG_COMMAND dpkg)
if(DPKG_COMMAND)
  execute_process(COMMAND ${DPKG_COMMAND} --print-architecture
                  OUTPUT_VARIABLE DebianArchitecture OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(DebianPackageFile
    ${CMAKE_BINARY_DIR}/${DebianPackageName}_${DebianPackageVersion}_${DebianArchitecture}.deb)

add_subdirectory(packaging)
if(NOT DebianArchitecture)
  message(STATUS "No dpkg: the Debian package cannot be built here")
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DebianPackageName})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DebianRevision})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DebianArchitecture})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DebianMaintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "interactive pictures of Newton basins and of the standard map")
# CPack puts the summary on the Description line and this below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Two small desktop programs that draw mathematics exactly and fast.
.
basin_explorer paints the basins of attraction of Newton's method for
z^3 - 1, coloured by the number of steps each start point needs to settle;
a left click zooms in about the pointer, a right click zooms out.
.
orbit_animator animates the phase portrait of the standard map with OpenGL
while the kick strength sweeps from 0.1 to 3.5, from invariant curves to
chaos and back.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# One package of the install without a component (the programs and their
# desktop files) and the component "debian", which a plain install leaves
# out. A new component gets into the package only when it is listed here.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
include(CPack)
