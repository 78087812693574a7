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
#
# Two runs at once (both presets from a parallel build script) publish one after the other: each
# holds the store while it builds its folder from what build/packages then holds and swaps it in,
# so each keeps the other's newest packages; the other waits. Only this run's packages of this
# version are taken from the staging folder. Every folder but the one build/packages points at is
# removed while the store is held: none is being filled then.
function(tolvane_publish_packages)
  set(packages "${CPACK_TOLVANE_PACKAGES}")
  get_filename_component(build "${packages}" DIRECTORY)
  set(store "${build}/_packages/published")
  file(MAKE_DIRECTORY "${store}")
  file(LOCK "${store}" DIRECTORY GUARD FUNCTION TIMEOUT 600 RESULT_VARIABLE held)
  if(NOT held EQUAL 0)
    message(FATAL_ERROR "Another cpack run has held ${store} for ten minutes: ${held}")
  endif()
  string(RANDOM LENGTH 16 ALPHABET 0123456789abcdef id)
  set(next "${store}/${id}")
  file(MAKE_DIRECTORY "${next}")
  # This preset's packages, of any version, are replaced; everything else stays as it was.
  file(GLOB kept LIST_DIRECTORIES false "${packages}/*")
  list(FILTER kept EXCLUDE REGEX "/${CPACK_PACKAGE_NAME}-[^/]*-${CPACK_SYSTEM_NAME}\\.[^/]*$")
  file(GLOB made LIST_DIRECTORIES false "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.*")
  foreach(file IN LISTS kept made CPACK_PACKAGE_FILES)
    file(COPY "${file}" DESTINATION "${next}")
  endforeach()
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${package}" NAME)
    file(SHA256 "${package}" digest)
    file(WRITE "${next}/${name}.sha256" "${digest}  ${name}\n")
  endforeach()

  # The swap. An earlier layout's build/packages, a folder, is moved into the store first, once.
  # (TOLVANE_PUBLISH_DELAY, seconds, holds a run here: tests run two at once with it.)
  if(DEFINED ENV{TOLVANE_PUBLISH_DELAY})
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep "$ENV{TOLVANE_PUBLISH_DELAY}")
  endif()
  file(RELATIVE_PATH target "${build}" "${next}")
  file(CREATE_LINK "${target}" "${packages}.new-${id}" SYMBOLIC)
  if(EXISTS "${packages}" AND NOT IS_SYMLINK "${packages}")
    file(RENAME "${packages}" "${store}/earlier-${id}")
  endif()
  file(RENAME "${packages}.new-${id}" "${packages}")

  file(GLOB earlier LIST_DIRECTORIES true "${store}/*")
  list(REMOVE_ITEM earlier "${next}" "${store}/cmake.lock")
  if(earlier)
    file(REMOVE_RECURSE ${earlier})
  endif()
  file(GLOB stale_links LIST_DIRECTORIES true "${packages}.new*")
  if(stale_links)
    file(REMOVE ${stale_links})  # left by a run killed right before its swap
  endif()
  file(GLOB published RELATIVE "${next}" "${next}/${CPACK_PACKAGE_NAME}-*-${CPACK_SYSTEM_NAME}.*")
  list(SORT published)
  foreach(name IN LISTS published)
    message(STATUS "CPack: - in ${packages}: ${name}")
  endforeach()
endfunction()
