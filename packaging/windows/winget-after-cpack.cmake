# Run by cpack after it made its packages (CPACK_POST_BUILD_SCRIPTS): the
# winget manifests of the ZIP, beside it in winget/.
foreach(file IN LISTS CPACK_PACKAGE_FILES)
  if(file MATCHES "\\.zip$")
    execute_process(
      COMMAND ${CPACK_ORVANE_PYTHON} ${CPACK_ORVANE_WINGET_SCRIPT} --out ${CPACK_PACKAGE_DIRECTORY}/winget ${file}
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
