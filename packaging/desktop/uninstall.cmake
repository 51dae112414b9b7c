# cmake -DMANIFEST=<build>/install_manifest.txt -P uninstall.cmake: the
# uninstall target. Removes every file that the last cmake --install of the
# build folder put in place, as its manifest lists them (with DESTDIR, if
# the install had one). Folders stay: the install shares most of them
# (bin, share/applications, the icon theme) with other programs. A file
# that cannot be removed (an install as root, undone without root) ends it
# with an error naming the file.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: there is no ${MANIFEST}, "
                      "which cmake --install writes")
endif()
file(STRINGS "${MANIFEST}" installedFiles)
set(removed 0)
foreach(file IN LISTS installedFiles)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
      message(FATAL_ERROR "Could not remove ${file}")
    endif()
    math(EXPR removed "${removed} + 1")
  endif()
endforeach()
message(STATUS "Removed ${removed} files that ${MANIFEST} lists")
