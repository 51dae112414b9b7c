# cmake -DBUILD_DIR=... -DPACKAGE_FILE=... -DUNPACKED_DIR=... -P build_package.cmake
# The package tests' set-up: builds the package target of BUILD_DIR afresh
# (an old package is removed first, so that a failed build cannot pass on
# it) and unpacks the package into UNPACKED_DIR with dpkg-deb -x. Nothing is
# installed on the machine.
file(REMOVE ${PACKAGE_FILE})
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target package
                RESULT_VARIABLE built)
if(NOT built EQUAL 0 OR NOT EXISTS ${PACKAGE_FILE})
  message(FATAL_ERROR "the package target did not make ${PACKAGE_FILE}")
endif()
file(REMOVE_RECURSE ${UNPACKED_DIR})
file(MAKE_DIRECTORY ${UNPACKED_DIR})
execute_process(COMMAND dpkg-deb -x ${PACKAGE_FILE} ${UNPACKED_DIR} RESULT_VARIABLE unpacked)
if(NOT unpacked EQUAL 0)
  message(FATAL_ERROR "dpkg-deb could not unpack ${PACKAGE_FILE}")
endif()
