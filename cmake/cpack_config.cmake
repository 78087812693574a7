# Read by cpack before it makes each package, with CPACK_GENERATOR the one about to run.
#
# Every tool this preset's packages need is looked for before the first package is made, and a
# missing one stops cpack naming its Debian package: a package made without one would be another
# package (a .deb without Depends) or not reproducible.
#
# build/packages holds one complete run's packages of each preset: the earlier run's are removed
# before the first package of this run is made, and a run that fails removes what it made
# (cmake/clear_packages.cmake).
#
# SOURCE_DATE_EPOCH, set here for cpack and every tool it starts, gives the packages' time stamps:
# the .deb's members (CPack, then dpkg-deb), and the archives' and the .msi's
# (cmake/reproducible.cmake, cmake/msi.cmake). The formats that store local times are made in UTC
# by the tools that write them (strip-nondeterminism for the .zip, msi.cmake for the cabinet),
# whatever the builder's time zone.
include(${CMAKE_CURRENT_LIST_DIR}/clear_packages.cmake)

if(CPACK_GENERATOR STREQUAL CPACK_TOLVANE_FIRST_GENERATOR)
  tolvane_clear_packages()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/require_tools.cmake)
tolvane_require_tools("The packages" ${CPACK_TOLVANE_TOOLS})

set(ENV{SOURCE_DATE_EPOCH} "${CPACK_TOLVANE_SOURCE_DATE_EPOCH}")
