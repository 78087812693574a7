# The release facts: what the packages, the tests and the scripts need to know of this release,
# set here once and written to release-facts.env in the build folder, which every script and test
# reads (none parses CMake's sources, but .ci/version-lands, which compares past commits' versions):
#   TOLVANE_VERSION, TOLVANE_RELEASED (yes for a release, no for a build between releases),
#   TOLVANE_RELEASE_DATE, TOLVANE_SOURCE_DATE_EPOCH and where it came from (TOLVANE_EPOCH_FROM),
#   TOLVANE_VENDOR, TOLVANE_SUMMARY, TOLVANE_UPGRADE_CODE.

set(TOLVANE_VENDOR "The tolvane developers")
# Named as the packages' maintainer and, in the .deb's copyright file, as the upstream contact.
set(TOLVANE_PACKAGE_CONTACT "${TOLVANE_VENDOR}" CACHE STRING "Maintainer named in the packages")
# Names tolvane across all its versions in Windows Installer: made once, kept for ever. A newer
# .msi with the same one replaces the installed version. In upper case, as Windows Installer wants.
set(TOLVANE_UPGRADE_CODE CD33BFF5-0A21-4F03-86F8-9A166C2FD73F)

# A release has an even patch number, a build between releases an odd one (CONTRIBUTING.md,
# "Releases and versions"): the one place that rule is applied.
math(EXPR tolvane_patch_parity "${PROJECT_VERSION_PATCH} % 2")
if(tolvane_patch_parity EQUAL 0)
  set(TOLVANE_RELEASED yes)
else()
  set(TOLVANE_RELEASED no)
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TOLVANE_EPOCH_FROM SOURCE_DATE_EPOCH)
else()
  set(TOLVANE_EPOCH_FROM release-date)
endif()

file(CONFIGURE OUTPUT release-facts.env CONTENT "# This build's release facts (cmake/release_facts.cmake), for scripts and tests: source it.
TOLVANE_VERSION=@PROJECT_VERSION@
TOLVANE_RELEASED=@TOLVANE_RELEASED@
TOLVANE_RELEASE_DATE=@TOLVANE_RELEASE_DATE@
TOLVANE_SOURCE_DATE_EPOCH=@TOLVANE_SOURCE_DATE_EPOCH@
TOLVANE_EPOCH_FROM=@TOLVANE_EPOCH_FROM@
TOLVANE_VENDOR='@TOLVANE_VENDOR@'
TOLVANE_SUMMARY='@PROJECT_DESCRIPTION@'
TOLVANE_UPGRADE_CODE=@TOLVANE_UPGRADE_CODE@
" @ONLY)
