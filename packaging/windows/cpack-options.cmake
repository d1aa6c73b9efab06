# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE): the
# installer is named apart from the archive it shares its files with.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
