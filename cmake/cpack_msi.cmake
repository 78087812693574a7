# Run by CPack's External generator (`cpack --preset windows`): the Windows installer, built from
# the files CPack staged for it, which are those of the .zip, and named as the .zip is.
set(FILES ${CPACK_TEMPORARY_DIRECTORY})
set(VERSION ${CPACK_PACKAGE_VERSION})
set(PUBLISHER ${CPACK_PACKAGE_VENDOR})
set(SUMMARY ${CPACK_PACKAGE_DESCRIPTION_SUMMARY})
set(EPOCH ${CPACK_TOLVANE_SOURCE_DATE_EPOCH})
set(UPGRADE_CODE ${CPACK_TOLVANE_UPGRADE_CODE})
get_filename_component(OUTPUT ${CPACK_TEMPORARY_DIRECTORY}/../${CPACK_PACKAGE_FILE_NAME}.msi ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/msi.cmake)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${OUTPUT})
