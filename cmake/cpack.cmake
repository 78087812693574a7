# The packages CPack makes of what cmake/install.cmake installs: a .deb and a tarball on Linux
# (`cpack --preset release`), a .zip and an .msi on Windows (`cpack --preset windows`), each with a
# .sha256, all in build/packages. cmake/cpack_config.cmake is read before each package is made:
# it checks that every tool the packages need is there and clears the earlier run's packages;
# cmake/reproducible.cmake puts each package right once CPack has made it, and makes the .msi.
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VENDOR "${TOLVANE_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${TOLVANE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# tolvane-VERSION-Linux-x86_64.deb, .tar.gz; tolvane-VERSION-Windows-x86_64.zip, .msi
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
# What the .msi's tables name (cmake/msi.cmake).
set(CPACK_TOLVANE_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_TOLVANE_MSI_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/cmake/msi.cmake)
# Every tool the packages need, as PROGRAM:DEBIAN-PACKAGE, checked before any package is made.
if(WIN32)
  # The .zip for users without administrator rights; the .msi, made by wixl (cmake/msi.cmake) from
  # the files staged for the .zip once the .zip is made, installs per machine and puts tolvane on
  # PATH. (CPack's External generator would leave a description of the build beside the packages.)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_TOLVANE_TOOLS strip-nondeterminism:strip-nondeterminism wixl:wixl msibuild:msitools
      msiinfo:msitools touch:coreutils)
  set(CPACK_TOLVANE_LIBFAKETIME ON)  # the .msi is made at the source's time
else()
  set(CPACK_GENERATOR DEB TGZ)
  # CPack's .deb needs file and dpkg-shlibdeps (for its Depends), and is made again by dpkg-deb.
  set(CPACK_TOLVANE_TOOLS file:file dpkg-shlibdeps:dpkg-dev dpkg-deb:dpkg tar:tar gzip:gzip
      chmod:coreutils touch:coreutils)
endif()

# The generators each run of cpack begins and ends with (the presets name them in this order), and
# where the packages are published once the last is made (cmake/publish_packages.cmake).
list(GET CPACK_GENERATOR 0 CPACK_TOLVANE_FIRST_GENERATOR)
list(GET CPACK_GENERATOR -1 CPACK_TOLVANE_LAST_GENERATOR)
set(CPACK_TOLVANE_PACKAGES "${PROJECT_SOURCE_DIR}/build/packages")
set(CPACK_TOLVANE_CMAKE_COMMAND ${CMAKE_COMMAND})

set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tolvane reads the record file written when the reference designators of a
board were renumbered and writes the old-to-new pairs, sorted by old
designator, to tolvane.txt, with a log of the run in tolvane.log.")

include(CPack)
