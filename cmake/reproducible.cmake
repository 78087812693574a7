# Run by CPack after it has made each package, before it copies the package into build/packages
# (CPACK_POST_BUILD_SCRIPTS; the environment is set by cmake/cpack_config.cmake): makes each
# package's bytes depend on the staged files alone, not on the builder's file system, user, umask
# or time zone, and after the .zip makes the .msi of the same files.
# - .tar.gz: CPack takes the order of entries from the folder listing, and their owners and modes
#   from the staged files; made again by GNU tar in name order, owned by root, with the modes
#   normalised and every time the source's.
# - .zip: the same, by Debian's strip-nondeterminism (order, times, modes, owners).
# - .deb: lintian's overrides added (cmake/lintian-overrides); documentation over 4 KiB compressed
#   as dh_compress does; its Depends checked to name libc6 (dpkg-shlibdeps ran); CPack sums
#   Installed-Size over the staged files and folders, and a folder's size differs between file
#   systems (ext4 and tmpfs do): counted again as dpkg-gencontrol counts it (each file in KiB
#   rounded up, each folder as 1 KiB) and the package made again by dpkg-deb.
# - .msi: made by cmake/msi.cmake, reproducible by itself, from the files staged for the .zip, and
#   put in the staging folder with its .sha256 here (CPack copies only the packages it made).
# After the run's last package, cmake/publish_packages.cmake puts them all in build/packages in one
# rename. A failure stops cpack before that: build/packages stays as it was.
include(${CMAKE_CURRENT_LIST_DIR}/publish_packages.cmake)

# stop MESSAGE: stops the packaging; build/packages stays as it was. The package being made goes
# first: CPack copies it to the staging folder, with a .sha256, even after a script has failed.
function(stop message)
  file(REMOVE ${CPACK_PACKAGE_FILES})
  message(FATAL_ERROR "${message}")
endfunction()

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  stop("reproducible.cmake runs under cpack, with SOURCE_DATE_EPOCH set by cpack_config.cmake")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/require_tools.cmake)

# run COMMAND...: runs it, stopping the packaging if it fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    string(REPLACE ";" " " command "${ARGN}")
    stop("Failed (${failed}): ${command}")
  endif()
endfunction()

# make_msi ZIP: the .msi of the files staged for ZIP, beside it in CPack's working folder, then in
# build/packages with its .sha256, as CPack writes one.
function(make_msi zip)
  get_filename_component(folder "${zip}" DIRECTORY)
  set(msi "${folder}/${CPACK_PACKAGE_FILE_NAME}.msi")
  message(STATUS "CPack: - making the .msi with wixl and msibuild")
  run(${CPACK_TOLVANE_CMAKE_COMMAND} "-DFILES=${CPACK_TEMPORARY_DIRECTORY}" "-DVERSION=${CPACK_PACKAGE_VERSION}"
      "-DPUBLISHER=${CPACK_PACKAGE_VENDOR}" "-DSUMMARY=${CPACK_TOLVANE_SUMMARY}" "-DEPOCH=${epoch}"
      "-DUPGRADE_CODE=${CPACK_TOLVANE_UPGRADE_CODE}" "-DOUTPUT=${msi}" -P "${CPACK_TOLVANE_MSI_SCRIPT}")
  file(SHA256 "${msi}" digest)
  file(COPY "${msi}" DESTINATION "${CPACK_PACKAGE_DIRECTORY}")
  file(WRITE "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi.sha256"
       "${digest}  ${CPACK_PACKAGE_FILE_NAME}.msi\n")
  message(STATUS "CPack: - package: ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi generated.")
endfunction()

# compress_documentation ROOT: gzip -9n of each file over 4 KiB in ROOT's /usr/share/doc, but the
# copyright file and the examples, as dh_compress does; then ROOT's md5sums made again.
function(compress_documentation root)
  file(GLOB_RECURSE documents "${root}/usr/share/doc/*")
  foreach(document IN LISTS documents)
    file(SIZE "${document}" size)
    if(size GREATER 4096 AND NOT document MATCHES "/(copyright|examples/.*)$")
      run(${TOLVANE_GZIP} -9 -n "${document}")
    endif()
  endforeach()
  file(GLOB_RECURSE files RELATIVE "${root}" "${root}/*")
  list(FILTER files EXCLUDE REGEX "^DEBIAN/")
  list(SORT files)
  set(sums "")
  foreach(file IN LISTS files)
    file(MD5 "${root}/${file}" digest)
    string(APPEND sums "${digest}  ${file}\n")
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${sums}")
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
    tolvane_require_tools("The .tar.gz" tar:tar gzip:gzip)
    run(${TOLVANE_TAR} -xzf "${package}" -C "${work}")
    file(GLOB top RELATIVE "${work}" "${work}/*")
    run(${TOLVANE_TAR} --sort=name --owner=0 --group=0 --numeric-owner "--mtime=@${epoch}"
        --mode=u=rwX,go=rX --format=gnu -cf "${work}.tar" -C "${work}" ${top})
    run(${TOLVANE_GZIP} -9 -n -f "${work}.tar")
    file(RENAME "${work}.tar.gz" "${package}" RESULT failed)
    if(failed)
      stop("Could not replace ${package}: ${failed}")
    endif()
  elseif(name MATCHES "\\.zip$")
    tolvane_require_tools("The .zip" strip-nondeterminism:strip-nondeterminism)
    run(${TOLVANE_STRIP_NONDETERMINISM} --type zip --timestamp "${epoch}" "${package}")
    make_msi("${package}")
  elseif(name MATCHES "\\.deb$")
    tolvane_require_tools("The .deb" dpkg-deb:dpkg gzip:gzip chmod:coreutils touch:coreutils)
    run(${TOLVANE_DPKG_DEB} --raw-extract "${package}" "${work}/root")
    # lintian's one false positive on this package, said where lintian looks for it.
    file(MAKE_DIRECTORY "${work}/root/usr/share/lintian/overrides")
    file(COPY_FILE "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" "${work}/root/usr/share/lintian/overrides/tolvane"
         RESULT failed)
    if(failed)
      stop("Could not add lintian's overrides to the .deb: ${failed}")
    endif()
    compress_documentation("${work}/root")
    debian_installed_size("${work}/root" kib)
    file(READ "${work}/root/DEBIAN/control" control)
    # A dpkg-shlibdeps that cannot run is taken by CPack for one that is not there, and the .deb
    # is made without its dependencies: such a .deb is not let through.
    if(NOT control MATCHES "\nDepends: [^\n]*libc6")
      stop("The .deb names no dependency on libc6: dpkg-shlibdeps did not compute its Depends")
    endif()
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
    file(WRITE "${work}/root/DEBIAN/control" "${control}")
    # Modes as the package holds them, whatever the umask; every time the source's.
    run(${TOLVANE_CHMOD} -R u=rwX,go=rX "${work}/root")
    file(GLOB_RECURSE entries LIST_DIRECTORIES true "${work}/root/*")
    run(${TOLVANE_TOUCH} -h -d "@${epoch}" "${work}/root" ${entries})
    run(${TOLVANE_DPKG_DEB} --root-owner-group -Zgzip --build "${work}/root" "${package}")
  endif()
  file(REMOVE_RECURSE "${work}")
endforeach()

if(CPACK_GENERATOR STREQUAL CPACK_TOLVANE_LAST_GENERATOR)
  tolvane_publish_packages()
endif()
