# What `cmake --install` puts where: the program, the README, changelog and licence, the example,
# and on Linux the manual page and Debian's copyright file. The packages made of it are set up in
# cmake/cpack.cmake.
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
  # tolvane.exe carries parts of the mingw-w64 runtime, winpthreads and the GCC runtime, linked in
  # statically: their notices go with every copy.
  install(FILES cmake/third-party-notices.txt DESTINATION ${TOLVANE_DOC_DIR} RENAME THIRD-PARTY-NOTICES.txt)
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
