# Run by CPack after it has made the packages (CPACK_POST_BUILD_SCRIPTS; the environment is set by
# cmake/cpack_config.cmake): makes each package's bytes depend on the staged files alone, not on
# the builder's file system, user, umask or time zone.
# - .tar.gz: CPack takes the order of entries from the folder listing, and their owners and modes
#   from the staged files; made again by GNU tar in name order, owned by root, with the modes
#   normalised and every time the source's.
# - .zip: the same, by Debian's strip-nondeterminism (order, times, modes, owners).
# - .deb: CPack sums Installed-Size over the staged files and folders, and a folder's size differs
#   between file systems (ext4 and tmpfs do); counted again as dpkg-gencontrol counts it (each file
#   in KiB rounded up, each folder as 1 KiB) and the package made again by dpkg-deb.
# The .msi is made reproducible by cmake/msi.cmake itself.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "reproducible.cmake runs under cpack, with SOURCE_DATE_EPOCH set by cpack_config.cmake")
endif()

# need PROGRAM PACKAGE: the path of PROGRAM, or a stop naming the Debian package that has it.
function(need program package out)
  find_program(${out} ${program})
  if(NOT ${out})
    message(FATAL_ERROR "Making the packages reproducible needs ${program} (Debian: apt-get install ${package})")
  endif()
endfunction()

# run COMMAND...: runs it, stopping the packaging if it fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "Failed (${failed}): ${command}")
  endif()
endfunction()

# debian_installed_size DIR OUT: the KiB that the files under DIR take, as Debian counts them.
function(debian_installed_size dir out)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${dir}/*")
  set(kib 1)  # DIR itself
  foreach(entry IN LISTS entries)
    file(RELATIVE_PATH relative "${dir}" "${entry}")
    if(relative MATCHES "^DEBIAN(/|$)")
      continue()
    elseif(IS_SYMLINK "${entry}")
      file(READ_SYMLINK "${entry}" target)
      string(LENGTH "${target}" size)
    elseif(IS_DIRECTORY "${entry}")
      math(EXPR kib "${kib} + 1")
      continue()
    else()
      file(SIZE "${entry}" size)
    endif()
    math(EXPR kib "${kib} + (${size} + 1023) / 1024")
  endforeach()
  set(${out} ${kib} PARENT_SCOPE)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  set(work "${package}.reproducible")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  if(name MATCHES "\\.tar\\.gz$")
    need(tar tar TOLVANE_TAR)
    need(gzip gzip TOLVANE_GZIP)
    run(${TOLVANE_TAR} -xzf "${package}" -C "${work}")
    file(GLOB top RELATIVE "${work}" "${work}/*")
    run(${TOLVANE_TAR} --sort=name --owner=0 --group=0 --numeric-owner "--mtime=@${epoch}"
        --mode=u=rwX,go=rX --format=gnu -cf "${work}.tar" -C "${work}" ${top})
    run(${TOLVANE_GZIP} -9 -n -f "${work}.tar")
    file(RENAME "${work}.tar.gz" "${package}")
  elseif(name MATCHES "\\.zip$")
    need(strip-nondeterminism strip-nondeterminism TOLVANE_STRIP_NONDETERMINISM)
    run(${TOLVANE_STRIP_NONDETERMINISM} --type zip --timestamp "${epoch}" "${package}")
  elseif(name MATCHES "\\.deb$")
    need(dpkg-deb dpkg TOLVANE_DPKG_DEB)
    run(${TOLVANE_DPKG_DEB} --raw-extract "${package}" "${work}/root")
    debian_installed_size("${work}/root" kib)
    file(READ "${work}/root/DEBIAN/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
    file(WRITE "${work}/root/DEBIAN/control" "${control}")
    # Modes as the package holds them, whatever the umask; every time the source's.
    need(chmod coreutils TOLVANE_CHMOD)
    need(touch coreutils TOLVANE_TOUCH)
    run(${TOLVANE_CHMOD} -R u=rwX,go=rX "${work}/root")
    file(GLOB_RECURSE entries LIST_DIRECTORIES true "${work}/root/*")
    run(${TOLVANE_TOUCH} -h -d "@${epoch}" "${work}/root" ${entries})
    run(${TOLVANE_DPKG_DEB} --root-owner-group -Zgzip --build "${work}/root" "${package}")
  endif()
  file(REMOVE_RECURSE "${work}")
endforeach()
