# The Debian package of both programs: cmake --build --preset release
# --target package writes build/<package>_<version>_<arch>.deb with CPack's
# DEB generator. It holds everything the install rules put under /usr (the
# programs, menu entries, icons, manual pages, AppStream metadata) and the
# component "debian" (copyright and changelog). Dependencies are read from
# the binaries by dpkg-shlibdeps (Debian's dpkg-dev). Included by
# packaging/CMakeLists.txt; the install rules of the package's own files are
# this folder's CMakeLists.txt.
set(DebianPackageName visualisers)
set(DebianRevision 1)
set(DebianPackageVersion ${PROJECT_VERSION}-${DebianRevision})
# The AppStream ids are <prefix>.<program>, in reverse-DNS form.
set(AppStreamIdPrefix org.visualisers)

# The changelog's latest entry names the version the package gets (a new
# version needs a new entry), its maintainer and its release date, as
# dpkg-parsechangelog (Debian's dpkg-dev) reads them.
find_program(DPKG_PARSECHANGELOG_COMMAND dpkg-parsechangelog)
if(NOT DPKG_PARSECHANGELOG_COMMAND)
  message(FATAL_ERROR "dpkg-parsechangelog (Debian's dpkg-dev) is needed to read "
                      "packaging/debian/changelog")
endif()
foreach(field Source Version Maintainer Timestamp)
  execute_process(COMMAND ${DPKG_PARSECHANGELOG_COMMAND}
                          -l ${CMAKE_CURRENT_LIST_DIR}/changelog -S ${field}
                  OUTPUT_VARIABLE changelog${field} OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE parsed)
  if(NOT parsed EQUAL 0 OR changelog${field} STREQUAL "")
    message(FATAL_ERROR "packaging/debian/changelog: dpkg-parsechangelog finds no ${field} "
                        "in its latest entry")
  endif()
endforeach()
if(NOT changelogSource STREQUAL DebianPackageName OR
   NOT changelogVersion STREQUAL DebianPackageVersion)
  message(FATAL_ERROR "packaging/debian/changelog begins with an entry for ${changelogSource} "
                      "${changelogVersion}, not for ${DebianPackageName} ${DebianPackageVersion}")
endif()
set(DebianMaintainer "${changelogMaintainer}")
# The date of that entry in UTC: string(TIMESTAMP) formats the time that
# SOURCE_DATE_EPOCH names in place of the present one.
set(earlierSourceDateEpoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${changelogTimestamp})
string(TIMESTAMP ReleaseDate "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${earlierSourceDateEpoch}")

# The package's architecture, as dpkg names the machine's; a cross build's
# is the target's, as dpkg-architecture names its GNU triplet (arm64 for
# aarch64-linux-gnu). Without dpkg (not a Debian system) there is no package
# to build.
find_program(DPKG_COMMAND dpkg)
if(DPKG_COMMAND AND CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE DebianArchitecture OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  if(NOT DebianArchitecture)
    message(FATAL_ERROR "dpkg-architecture names no Debian architecture for "
                        "${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
elseif(DPKG_COMMAND)
  execute_process(COMMAND ${DPKG_COMMAND} --print-architecture
                  OUTPUT_VARIABLE DebianArchitecture OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(DebianPackageFile
    ${CMAKE_BINARY_DIR}/${DebianPackageName}_${DebianPackageVersion}_${DebianArchitecture}.deb)

add_subdirectory(${CMAKE_CURRENT_LIST_DIR})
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
