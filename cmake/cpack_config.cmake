# Read by cpack before it makes each package: the environment of cpack and of every tool it starts,
# so that the packages' bytes depend on the source alone, not on when they are made.
# SOURCE_DATE_EPOCH gives the time stamps: the .deb's members (CPack, then dpkg-deb), and the
# archives' and the .msi's (cmake/reproducible.cmake, cmake/msi.cmake). The formats that store
# local times are made in UTC by the tools that write them (strip-nondeterminism for the .zip,
# msi.cmake for the cabinet), whatever the builder's time zone.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_TOLVANE_SOURCE_DATE_EPOCH}")
