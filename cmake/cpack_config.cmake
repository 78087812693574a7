# Read by cpack before it makes each package: the environment of cpack and of every tool it starts,
# so that the packages' bytes depend on the source alone, not on when, where or by whom they are
# made. SOURCE_DATE_EPOCH gives the time stamps (the .deb's members, dpkg-deb's, the archives' and
# the .msi's); UTC is the time zone of the formats that store local time (the .zip's entries and
# the .msi's cabinet).
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_TOLVANE_SOURCE_DATE_EPOCH}")
set(ENV{TZ} UTC)
