# What `cmake --install` puts where (the program, the README, changelog and licence, the example,
# and on Linux the manual page and Debian's copyright file), and the packages CPack makes of it: a .deb and a tarball on
# Linux, a .zip and an .msi on Windows.
include(GNUInstallDirs)

if(WIN32)
  # One folder to unzip and put on PATH: the program, its README and changelog, the example.
  set(TOLVANE_BIN_DIR .)
  set(TOLVANE_DOC_DIR .)
else()
  set(TOLVANE_BIN_DIR ${CMAKE_INSTALL_BINDIR})
  set(TOLVANE_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
endif()

install(TARGETS tolvane RUNTIME DESTINATION ${TOLVANE_BIN_DIR})
install(FILES README.md CHANGELOG.md LICENSE DESTINATION ${TOLVANE_DOC_DIR})
if(WIN32)
  # The example table as the .exe beside it writes it: with CR LF line ends.
  file(READ examples/tolvane.txt example_table)
  string(REPLACE "\n" "\r\n" example_table "${example_table}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/examples/tolvane.txt "${example_table}")
  install(FILES examples/parts.inp ${CMAKE_CURRENT_BINARY_DIR}/examples/tolvane.txt
          DESTINATION ${TOLVANE_DOC_DIR}/examples)
else()
  install(FILES examples/parts.inp examples/tolvane.txt DESTINATION ${TOLVANE_DOC_DIR}/examples)
endif()

if(NOT WIN32)
  # The manual page, with the version filled in, compressed as Debian installs manual pages.
  configure_file(doc/tolvane.1.in tolvane.1 @ONLY)
  find_program(TOLVANE_GZIP gzip)
  if(TOLVANE_GZIP)
    add_custom_command(OUTPUT tolvane.1.gz
      COMMAND ${TOLVANE_GZIP} -9 -n -c tolvane.1 > tolvane.1.gz
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/tolvane.1
      COMMENT "Compressing the manual page")
    add_custom_target(tolvane_manual ALL DEPENDS tolvane.1.gz)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tolvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tolvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

set(TOLVANE_PACKAGE_CONTACT "The tolvane developers" CACHE STRING "Maintainer named in the packages")

if(NOT WIN32)
  # Debian's machine-readable copyright file, its licence text taken from LICENSE: indented by
  # one space, an empty line written as " .".
  file(READ LICENSE license)
  string(FIND "${license}" "Permission is hereby granted" start)
  string(SUBSTRING "${license}" ${start} -1 license)
  string(STRIP "${license}" license)
  string(REPLACE "\n\n" "\n.\n" license "${license}")
  string(REPLACE "\n" "\n " license "${license}")
  set(TOLVANE_LICENSE_TEXT " ${license}")
  configure_file(cmake/copyright.in copyright @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VENDOR "${TOLVANE_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${TOLVANE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# tolvane-1.0.0-Linux-x86_64.deb, .tar.gz; tolvane-1.0.0-Windows-x86_64.zip
set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
# Nothing stripped here: the executable was stripped when it was linked, so that the packages ship
# the one the tests ran.
set(CPACK_STRIP_FILES OFF)
set(CPACK_VERBATIM_VARIABLES ON)
# The same bytes from the same source (cmake/cpack_config.cmake, cmake/reproducible.cmake), and a
# PACKAGE.sha256 beside each package to check them by.
set(CPACK_TOLVANE_SOURCE_DATE_EPOCH ${TOLVANE_SOURCE_DATE_EPOCH})
set(CPACK_TOLVANE_UPGRADE_CODE ${TOLVANE_UPGRADE_CODE})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/cpack_config.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/reproducible.cmake)
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  # The .zip for users without administrator rights; the .msi, built by wixl (cmake/msi.cmake)
  # through CPack's External generator, installs per machine and puts tolvane on PATH.
  set(CPACK_GENERATOR ZIP External)
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/cmake/cpack_msi.cmake)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tolvane reads the record file written when the reference designators of a
board were renumbered and writes the old-to-new pairs, sorted by old
designator, to tolvane.txt, with a log of the run in tolvane.log.")

include(CPack)
