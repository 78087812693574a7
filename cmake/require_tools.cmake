# tolvane_require_tools(WHO PROGRAM:DEBIAN-PACKAGE...): finds each program, in TOLVANE_<PROGRAM>
# (upper case, a hyphen made an underscore), and stops naming the Debian package of the first one missing. Only a file that can
# run counts: one that is there but cannot be executed is missing (policy CMP0109).
cmake_policy(PUSH)
cmake_policy(SET CMP0109 NEW)  # recorded with the function, which keeps it
function(tolvane_require_tools who)
  foreach(tool IN LISTS ARGN)
    string(REPLACE ":" ";" tool "${tool}")
    list(GET tool 0 program)
    list(GET tool 1 package)
    string(MAKE_C_IDENTIFIER "TOLVANE_${program}" variable)
    string(TOUPPER "${variable}" variable)
    find_program(${variable} ${program})
    if(NOT ${variable})
      message(FATAL_ERROR "${who} need ${program}, which is missing or cannot run (Debian: apt-get install ${package})")
    endif()
    set(${variable} "${${variable}}" PARENT_SCOPE)
  endforeach()
endfunction()
cmake_policy(POP)
