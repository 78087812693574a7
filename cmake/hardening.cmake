# The executables built with the protections Debian builds its own packages with: a stack
# protector on functions with arrays, checked string and memory functions where the optimiser
# runs (_FORTIFY_SOURCE; at -O0 glibc warns that it needs optimisation, which -Werror makes an
# error), and on Linux a position-independent executable whose relocations are read-only once
# loaded (full RELRO, immediate binding), compiled with stack clash and control-flow (CET)
# protection where the compiler has them. (The CET flag alone makes no CET binary: that needs the
# start files built with it too, which Debian 12's are not; `readelf -n` shows no IBT or SHSTK.) On Windows (mingw-w64) the stack protector's and the checked functions'
# runtime, libssp, is linked in statically like the rest, so no DLL joins the executable; ASLR
# with high entropy and NX are asked for explicitly. The sanitizer and fuzz builds keep their own
# instrumentation instead.
if(MSVC OR TOLVANE_SANITIZE OR TOLVANE_FUZZ)
  return()
endif()
include(CheckCXXCompilerFlag)

add_compile_options(-fstack-protector-strong "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
if(WIN32)
  # The protector at link time too, which links libssp in.
  add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
else()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  set(CMAKE_REQUIRED_FLAGS -Werror)
  check_cxx_compiler_flag(-fstack-clash-protection TOLVANE_HAS_STACK_CLASH_PROTECTION)
  check_cxx_compiler_flag(-fcf-protection TOLVANE_HAS_CF_PROTECTION)
  unset(CMAKE_REQUIRED_FLAGS)
  if(TOLVANE_HAS_STACK_CLASH_PROTECTION)
    add_compile_options(-fstack-clash-protection)
  endif()
  if(TOLVANE_HAS_CF_PROTECTION)
    add_compile_options(-fcf-protection)
  endif()
endif()
