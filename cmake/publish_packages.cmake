# tolvane_publish_packages(): puts this cpack run's packages in build/packages in one step, once
# the run's last package is made. Read by cmake/reproducible.cmake, under cpack.
#
# CPack makes each package in its own folder and copies it, with its .sha256, to the run's staging
# folder (CPACK_PACKAGE_DIRECTORY, build/_packages/PRESET); CPack has no hook after its last copy,
# so the last package's .sha256 is written here. build/packages is a link to a folder of finished
# packages, build/_packages/published/ID: a new such folder gets the other preset's packages as
# they are and this run's, and then a new link is renamed over build/packages, one rename that
# swaps every package at once. A run that fails, or is killed, before that rename leaves
# build/packages as it was; its working files stay in the staging folder.
function(tolvane_publish_packages)
  set(packages "${CPACK_TOLVANE_PACKAGES}")
  get_filename_component(build "${packages}" DIRECTORY)
  set(store "${build}/_packages/published")
  string(RANDOM LENGTH 16 ALPHABET 0123456789abcdef id)
  set(next "${store}/${id}")
  file(MAKE_DIRECTORY "${next}")
  # This preset's packages, of any version, are replaced; everything else stays as it was.
  file(GLOB kept LIST_DIRECTORIES false "${packages}/*")
  list(FILTER kept EXCLUDE REGEX "/${CPACK_PACKAGE_NAME}-[^/]*-${CPACK_SYSTEM_NAME}\\.[^/]*$")
  file(GLOB made LIST_DIRECTORIES false "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}-*-${CPACK_SYSTEM_NAME}.*")
  foreach(file IN LISTS kept made CPACK_PACKAGE_FILES)
    file(COPY "${file}" DESTINATION "${next}")
  endforeach()
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${package}" NAME)
    file(SHA256 "${package}" digest)
    file(WRITE "${next}/${name}.sha256" "${digest}  ${name}\n")
  endforeach()

  # The swap. An earlier layout's build/packages, a folder, is moved into the store first, once.
  file(RELATIVE_PATH target "${build}" "${next}")
  file(REMOVE "${packages}.new")
  file(CREATE_LINK "${target}" "${packages}.new" SYMBOLIC)
  if(EXISTS "${packages}" AND NOT IS_SYMLINK "${packages}")
    file(RENAME "${packages}" "${store}/earlier-${id}")
  endif()
  file(RENAME "${packages}.new" "${packages}")

  file(GLOB earlier LIST_DIRECTORIES true "${store}/*")
  list(REMOVE_ITEM earlier "${next}")
  if(earlier)
    file(REMOVE_RECURSE ${earlier})
  endif()
  file(GLOB published RELATIVE "${next}" "${next}/${CPACK_PACKAGE_NAME}-*-${CPACK_SYSTEM_NAME}.*")
  list(SORT published)
  foreach(name IN LISTS published)
    message(STATUS "CPack: - in ${packages}: ${name}")
  endforeach()
endfunction()
