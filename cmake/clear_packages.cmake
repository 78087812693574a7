# tolvane_clear_packages(): removes this preset's packages and their checksums from the package
# folder, whatever their version (tolvane-*-Linux-x86_64.*, tolvane-*-Windows-x86_64.*), and with
# them the build descriptions (.json) that earlier versions' packaging left there. Read by cpack
# (cmake/cpack_config.cmake, cmake/reproducible.cmake).
function(tolvane_clear_packages)
  file(GLOB packages "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}-*-${CPACK_SYSTEM_NAME}.*")
  if(packages)
    file(REMOVE ${packages})
  endif()
endfunction()
