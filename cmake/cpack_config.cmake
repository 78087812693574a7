# Read by cpack before it makes each package, with CPACK_GENERATOR the one about to run.
#
# Every tool this preset's packages need is looked for before the first package is made, and a
# missing one stops cpack naming its Debian package: a package made without one would be another
# package (a .deb without Depends) or not reproducible.
#
# Each run makes its packages in a staging folder of its own preset (the package preset's
# packageDirectory, build/_packages/PRESET), emptied before the first package; build/packages gets
# them all at once when the last one is made (cmake/publish_packages.cmake).
#
# SOURCE_DATE_EPOCH, set here for cpack and every tool it starts, gives the packages' time stamps:
# the .deb's members (CPack, then dpkg-deb), and the archives' and the .msi's
# (cmake/reproducible.cmake, cmake/msi.cmake). The formats that store local times are made in UTC
# by the tools that write them (strip-nondeterminism for the .zip, msi.cmake for the cabinet),
# whatever the builder's time zone.
if(CPACK_GENERATOR STREQUAL CPACK_TOLVANE_FIRST_GENERATOR)
  # One run of a preset at a time: another would empty the staging folder under it. The hold goes
  # with this cpack process, however it ends.
  file(MAKE_DIRECTORY "${CPACK_PACKAGE_DIRECTORY}")
  file(LOCK "${CPACK_PACKAGE_DIRECTORY}" DIRECTORY GUARD PROCESS TIMEOUT 0 RESULT_VARIABLE held)
  if(NOT held EQUAL 0)
    message(FATAL_ERROR "Another cpack run is at work in ${CPACK_PACKAGE_DIRECTORY}: run this one when it has ended")
  endif()
  file(GLOB earlier LIST_DIRECTORIES false "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}-*")
  if(earlier)
    file(REMOVE ${earlier})
  endif()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/require_tools.cmake)
tolvane_require_tools("The packages" ${CPACK_TOLVANE_TOOLS})
if(CPACK_TOLVANE_LIBFAKETIME)
  tolvane_require_libfaketime("The packages")
endif()

set(ENV{SOURCE_DATE_EPOCH} "${CPACK_TOLVANE_SOURCE_DATE_EPOCH}")
