# Builds the Windows installer from a folder of installed files (what the .zip holds), with wixl
# and msibuild (Debian: apt-get install wixl msitools):
#
#   cmake -DFILES=DIR -DVERSION=1.0.0 -DPUBLISHER=… -DSUMMARY=… -DOUTPUT=PKG.msi -P cmake/msi.cmake
#
# CPack's External generator runs it for `cpack --preset windows` (cmake/cpack_msi.cmake); the
# package tests run it again with a higher VERSION to test upgrades.
foreach(variable FILES VERSION PUBLISHER SUMMARY OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "msi.cmake needs -D${variable}=…")
  endif()
endforeach()
find_program(WIXL wixl)
find_program(MSIBUILD msibuild)
find_program(MSIINFO msiinfo)
if(NOT WIXL OR NOT MSIBUILD OR NOT MSIINFO)
  message(FATAL_ERROR "The .msi needs wixl, msibuild and msiinfo (Debian: apt-get install wixl msitools)")
endif()

# wixl takes the files' sources relative to the folder it runs in.
execute_process(
  COMMAND ${WIXL} --arch x64 -D "Version=${VERSION}" -D "Publisher=${PUBLISHER}" -D "Summary=${SUMMARY}"
          -o ${OUTPUT} ${CMAKE_CURRENT_LIST_DIR}/tolvane.wxs
  WORKING_DIRECTORY ${FILES}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "wixl could not build ${OUTPUT}")
endif()

# The install folder on the system PATH: set on install (=), appended to what PATH holds (the
# value's leading [~];), removed again on uninstall (-), in the system's environment rather than
# the user's (*). wixl has no element for it, so the Environment table and the two actions that
# apply it are added to the built package.
get_filename_component(tables ${OUTPUT}.tables ABSOLUTE)
file(MAKE_DIRECTORY ${tables})
file(WRITE ${tables}/Environment.idt
  "Environment\tName\tValue\tComponent_\ns72\tl255\tL255\ts72\nEnvironment\tEnvironment\n"
  "InstallFolderOnPath\t=-*PATH\t[~];[INSTALLDIR]\tProgram\n")
execute_process(COMMAND ${MSIINFO} export ${OUTPUT} InstallExecuteSequence
  OUTPUT_VARIABLE sequence RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "msiinfo could not read the install sequence of ${OUTPUT}")
endif()
string(REPLACE "\r\n" "\n" sequence "${sequence}")
file(WRITE ${tables}/InstallExecuteSequence.idt
  "${sequence}RemoveEnvironmentStrings\t\t3300\nWriteEnvironmentStrings\t\t5200\n")
foreach(table Environment InstallExecuteSequence)
  execute_process(COMMAND ${MSIBUILD} ${OUTPUT} -i ${tables}/${table}.idt RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "msibuild could not add the ${table} table to ${OUTPUT}")
  endif()
endforeach()
file(REMOVE_RECURSE ${tables})
