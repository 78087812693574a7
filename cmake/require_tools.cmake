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

# tolvane_require_libfaketime(WHO): finds libfaketime, in TOLVANE_LIBFAKETIME, and stops naming its
# Debian package where it is missing. Preloaded with FAKETIME set, it freezes the clocks a program
# reads, and, unlike the faketime program, keeps nothing in /dev/shm: the semaphore and shared
# memory that program makes there, named after its process, are left behind when it is killed and
# make a later faketime given that process number fail.
function(tolvane_require_libfaketime who)
  file(GLOB found /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1
       /usr/local/lib/faketime/libfaketime.so.1)
  if(NOT found)
    message(FATAL_ERROR "${who} need libfaketime.so.1, which is missing (Debian: apt-get install libfaketime)")
  endif()
  list(GET found 0 library)
  set(TOLVANE_LIBFAKETIME "${library}" PARENT_SCOPE)
endfunction()
cmake_policy(POP)
