# The Windows installer of both programs: CPack's NSIS generator with
# Debian's nsis (makensis 3.08). `cmake --build --preset windows --target
# package` writes build-win/<name>-<version>-win64.exe. It installs the two
# programs into <install folder>\bin, puts a Start-menu shortcut for each
# (and one for the uninstaller) in a folder of its own, and registers the
# uninstaller under Add/Remove Programs. Included by the Windows build alone.
install(TARGETS basin_explorer orbit_animator RUNTIME DESTINATION bin)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME visualisers)
if(PROJECT_VERSION)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
else()
  set(CPACK_PACKAGE_VERSION 1.0.0)
endif()
set(CPACK_PACKAGE_VENDOR "Visualisers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Two visualisers of mathematics: Newton's basins for z^3 - 1 and the standard map")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Visualisers")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Visualisers")
# Executable (in bin) and the name of its Start-menu shortcut, in pairs: the
# names of the Linux menu entries.
set(CPACK_PACKAGE_EXECUTABLES basin_explorer "Basin Explorer" orbit_animator "Orbit Animator")

set(CPACK_NSIS_DISPLAY_NAME "Visualisers")
set(CPACK_NSIS_PACKAGE_NAME "Visualisers")
# A 64-bit installer for 64-bit programs, into "Program Files", not the
# 32-bit one. makensis builds a 32-bit installer unless told its target;
# CPack's template places these lines before anything that depends on it.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DEFINES "Unicode true\nTarget amd64-unicode")
# Add/Remove Programs shows basin_explorer's icon for the entry.
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\basin_explorer.exe")
# A second install replaces the first rather than beside it: the steps of
# installer_steps.nsh uninstall the first silently, or forget it where its
# uninstaller is gone. The template's own way of doing it is off: it shows
# a message box that waits for a click even in a silent install.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL OFF)
set(VisualisersDeleteShortcuts)
set(VisualisersCheckPrograms)
# The longest install folder whose files' full paths (the longest of them
# the folder and \bin\<program>.exe or \Uninstall.exe) fit in MAX_PATH: 259
# characters and the null.
set(VisualisersLongestFile "\\Uninstall.exe")
list(LENGTH CPACK_PACKAGE_EXECUTABLES count)
math(EXPR last "${count} - 1")
foreach(index RANGE 1 ${last} 2)
  list(GET CPACK_PACKAGE_EXECUTABLES ${index} shortcut)
  string(APPEND VisualisersDeleteShortcuts "  Delete \"$SMPROGRAMS\\$0\\${shortcut}.lnk\"\n")
  math(EXPR nameIndex "${index} - 1")
  list(GET CPACK_PACKAGE_EXECUTABLES ${nameIndex} program)
  string(LENGTH "\\bin\\${program}.exe" fileLength)
  string(LENGTH "${VisualisersLongestFile}" longestLength)
  if(fileLength GREATER longestLength)
    set(VisualisersLongestFile "\\bin\\${program}.exe")
  endif()
  # A running program's file cannot be opened for writing (the jumps count
  # the lines of this block).
  string(APPEND VisualisersCheckPrograms
    "  IfFileExists \"$0\\bin\\${program}.exe\" 0 +7\n"
    "  ClearErrors\n"
    "  FileOpen $1 \"$0\\bin\\${program}.exe\" a\n"
    "  IfErrors 0 +3\n"
    "    StrCpy $2 \"${program}.exe\"\n"
    "    Goto done\n"
    "  FileClose $1\n")
endforeach()
string(LENGTH "${VisualisersLongestFile}" longestLength)
math(EXPR VisualisersMaxFolderLength "259 - ${longestLength}")
set(installerSteps ${CMAKE_BINARY_DIR}/installer_steps.nsh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/installer_steps.nsh.in ${installerSteps}
               @ONLY)
# The steps' section comes first, so it runs before the template's.
set(CPACK_NSIS_DEFINES "${CPACK_NSIS_DEFINES}\n!include '${installerSteps}'")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "Call VisualisersRecordMadeFolder")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "Call un.VisualisersUninstallSteps")

include(CPack)
