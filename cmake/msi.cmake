# Builds the Windows installer from a folder of installed files (what the .zip holds), with wixl
# and msibuild (Debian: apt-get install wixl msitools libfaketime):
#
#   cmake -DFILES=DIR -DVERSION=X.Y.Z -DPUBLISHER=… -DSUMMARY=… -DEPOCH=SECONDS
#         -DUPGRADE_CODE=GUID -DOUTPUT=PKG.msi -P cmake/msi.cmake
#
# cmake/reproducible.cmake runs it for `cpack --preset windows`, once the .zip is made; the
# package tests run it again with a higher VERSION to test upgrades. The same files, version and
# EPOCH (seconds since 1970, the source's time) give the same bytes: every time in the package is
# EPOCH's, and every code in it is made from what it names.
cmake_minimum_required(VERSION 3.25)
foreach(variable FILES VERSION PUBLISHER SUMMARY EPOCH UPGRADE_CODE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "msi.cmake needs -D${variable}=…")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/require_tools.cmake)
tolvane_require_tools("The .msi and its checks" wixl:wixl msibuild:msitools msiinfo:msitools touch:coreutils)
tolvane_require_libfaketime("The .msi and its checks")

# The UpgradeCode names tolvane across all its versions (cmake/release_facts.cmake): a newer .msi
# with the same one replaces the installed version (the major upgrade in tolvane.wxs).
set(upgrade_code ${UPGRADE_CODE})
# The ProductCode names one version for one architecture: made from the UpgradeCode, the version
# and the architecture, so that each version has its own and a rebuild of one has the same.
string(UUID product_code NAMESPACE ${upgrade_code} NAME "tolvane ${VERSION} x64" TYPE SHA1 UPPER)

# Every tool runs at the source's time, frozen, in UTC: wixl stamps the package's creation and the
# cabinet's file times (as local times) with it, and msibuild the time the package was last saved.
set(ENV{TZ} UTC)
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
string(TIMESTAMP frozen "%Y-%m-%d %H:%M:%S" UTC)  # EPOCH's, from SOURCE_DATE_EPOCH
# libfaketime, preloaded, freezes the clocks at that time (cmake/require_tools.cmake says why it is
# preloaded rather than run through the faketime program).
set(at_epoch ${CMAKE_COMMAND} -E env "LD_PRELOAD=${TOLVANE_LIBFAKETIME}" "FAKETIME=${frozen}" --)

# run COMMAND...: runs it at EPOCH, stopping if it fails.
function(run)
  execute_process(COMMAND ${at_epoch} ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "msi.cmake: failed (${failed}): ${command}")
  endif()
endfunction()

# A copy of the files, each with EPOCH's time, which the cabinet takes for them.
get_filename_component(tables ${OUTPUT}.tables ABSOLUTE)
file(REMOVE_RECURSE ${tables})
file(COPY ${FILES}/ DESTINATION ${tables}/files)
file(GLOB_RECURSE staged ${tables}/files/*)
execute_process(COMMAND ${TOLVANE_TOUCH} -d @${EPOCH} ${staged} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "msi.cmake: could not set the files' times")
endif()

# The frozen clock on its own first, so that a failure of its own is not taken for wixl's.
execute_process(COMMAND ${at_epoch} date -u +%s OUTPUT_VARIABLE now OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed)
if(failed OR NOT now STREQUAL EPOCH)
  message(FATAL_ERROR "libfaketime could not run a program at the source's time (${failed}: ${now}, not ${EPOCH})")
endif()

# wixl takes the files' sources relative to the folder it runs in.
execute_process(
  COMMAND ${at_epoch} ${TOLVANE_WIXL} --arch x64 -D "Version=${VERSION}" -D "Publisher=${PUBLISHER}"
          -D "Summary=${SUMMARY}" -D "ProductCode=${product_code}" -D "UpgradeCode=${upgrade_code}"
          -o ${OUTPUT} ${CMAKE_CURRENT_LIST_DIR}/tolvane.wxs
  WORKING_DIRECTORY ${tables}/files
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "wixl could not build ${OUTPUT}")
endif()

# export_table TABLE OUT: the table as msiinfo exports it (its three header lines, then a row a
# line), with LF line ends.
function(export_table table out)
  execute_process(COMMAND ${TOLVANE_MSIINFO} export ${OUTPUT} ${table} OUTPUT_VARIABLE rows RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "msiinfo could not read the ${table} table of ${OUTPUT}")
  endif()
  string(REPLACE "\r\n" "\n" rows "${rows}")
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# The install folder on the system PATH: set on install (=), appended to what PATH holds (the
# value's leading [~];), removed again on uninstall (-), in the system's environment rather than
# the user's (*). wixl has no element for it, so the Environment table and the two actions that
# apply it are added to the built package.
file(WRITE ${tables}/Environment.idt
  "Environment\tName\tValue\tComponent_\ns72\tl255\tL255\ts72\nEnvironment\tEnvironment\n"
  "InstallFolderOnPath\t=-*PATH\t[~];[INSTALLDIR]\tProgram\n")
export_table(InstallExecuteSequence sequence)
file(WRITE ${tables}/InstallExecuteSequence.idt
  "${sequence}RemoveEnvironmentStrings\t\t3300\nWriteEnvironmentStrings\t\t5200\n")
# tolvane.exe's version, from its version resource (FILEVERSION: the project's version and 0) and
# language (U.S. English), which wixl leaves empty: without it Windows Installer takes the
# program for an unversioned file.
export_table(File files)
string(REGEX REPLACE "\n(tolvane\\.exe\t[^\t]*\t[^\t]*\t[^\t]*)\t[^\t]*\t[^\t]*\t" "\n\\1\t${VERSION}.0\t1033\t"
       versioned "${files}")
if(versioned STREQUAL files)
  message(FATAL_ERROR "msi.cmake: no row for tolvane.exe in the File table")
endif()
# Every file name that is not a short (8.3) name given in the SHORT~1.EXT|long form Windows
# Installer wants (wixl ignores ShortName): the first six letters of the name and ~N, then the
# first three of the extension, upper case, N counting the names that would otherwise be the same.
string(REGEX MATCHALL "\n[^\n]+" rows "${versioned}")
list(SUBLIST rows 2 -1 rows)  # past the column types and the table's name
string(REGEX MATCH "^[^\n]*\n[^\n]*\n[^\n]*\n" named "${versioned}")
set(taken)
foreach(row IN LISTS rows)
  string(SUBSTRING "${row}" 1 -1 row)
  string(REPLACE "\t" ";" fields "${row}")
  list(GET fields 2 name)
  if(NOT name MATCHES "^[A-Za-z0-9_-][A-Za-z0-9_-]?[A-Za-z0-9_-]?[A-Za-z0-9_-]?[A-Za-z0-9_-]?[A-Za-z0-9_-]?[A-Za-z0-9_-]?[A-Za-z0-9_-]?(\\.[A-Za-z0-9_-][A-Za-z0-9_-]?[A-Za-z0-9_-]?)?$")
    string(REGEX MATCH "^(.*)\\.([^.]*)$" split "${name}")
    if(split)
      set(stem "${CMAKE_MATCH_1}")
      set(extension "${CMAKE_MATCH_2}")
    else()
      set(stem "${name}")
      set(extension "")
    endif()
    string(REGEX REPLACE "[^A-Za-z0-9_-]" "" stem "${stem}")
    string(REGEX REPLACE "[^A-Za-z0-9_-]" "" extension "${extension}")
    string(TOUPPER "${stem}" stem)
    string(TOUPPER "${extension}" extension)
    string(SUBSTRING "${stem}" 0 6 stem)
    string(SUBSTRING "${extension}" 0 3 extension)
    foreach(n RANGE 1 9)
      set(short "${stem}~${n}")
      if(extension)
        string(APPEND short ".${extension}")
      endif()
      if(NOT short IN_LIST taken)
        break()
      endif()
    endforeach()
    list(APPEND taken "${short}")
    list(REMOVE_AT fields 2)
    list(INSERT fields 2 "${short}|${name}")
  endif()
  list(JOIN fields "\t" row)
  string(APPEND named "${row}\n")
endforeach()
file(WRITE ${tables}/File.idt "${named}")
# MsiFileHash is for unversioned files only: tolvane.exe, which now has a version, has no row.
export_table(MsiFileHash hashes)
string(REGEX REPLACE "\ntolvane\\.exe\t[^\n]*" "" hashes "${hashes}")
file(WRITE ${tables}/MsiFileHash.idt "${hashes}")
# The folder given on the command line is saved to CMDLINE_INSTALLDIR (tolvane.wxs), which must be
# a secure property to reach the execute sequence; wixl writes the list itself.
export_table(Property properties)
string(REGEX REPLACE "\nSecureCustomProperties\t([^\n]*)" "\nSecureCustomProperties\t\\1;CMDLINE_INSTALLDIR"
       secured "${properties}")
if(secured STREQUAL properties)
  message(FATAL_ERROR "msi.cmake: no SecureCustomProperties in the Property table")
endif()
file(WRITE ${tables}/Property.idt "${secured}")
foreach(table Environment InstallExecuteSequence File MsiFileHash Property)
  run(${TOLVANE_MSIBUILD} ${OUTPUT} -i ${tables}/${table}.idt)
endforeach()

# The PackageCode (the summary's revision number) names this package's bytes: wixl draws a random
# one, so it is set to a fixed one, and then to one made from the package's digest with that.
# msibuild -s sets the summary's subject, author and template with it: kept as wixl made them.
execute_process(COMMAND ${TOLVANE_MSIINFO} suminfo ${OUTPUT} OUTPUT_VARIABLE summary RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "msiinfo could not read the summary of ${OUTPUT}")
endif()
foreach(field Subject Author Template)
  if(NOT summary MATCHES "(^|\n)${field}: ([^\n]*)\n")
    message(FATAL_ERROR "msi.cmake: the summary of ${OUTPUT} has no ${field}")
  endif()
  set(${field} "${CMAKE_MATCH_2}")
endforeach()
foreach(package_code 00000000-0000-0000-0000-000000000000 from-digest)
  if(package_code STREQUAL "from-digest")
    file(SHA256 ${OUTPUT} digest)
    string(UUID package_code NAMESPACE ${upgrade_code} NAME "${digest}" TYPE SHA1 UPPER)
  endif()
  # Arguments that may hold a semicolon (the template does) are passed here, not through run().
  execute_process(COMMAND ${at_epoch} ${TOLVANE_MSIBUILD} ${OUTPUT} -s "${Subject}" "${Author}" "${Template}"
                          "{${package_code}}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "msibuild could not set the summary of ${OUTPUT}")
  endif()
endforeach()
file(REMOVE_RECURSE ${tables})
