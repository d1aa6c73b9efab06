# The Windows archive: both programs and a read-me, in one folder named
# after the version, made by cpack (the windows-zip workflow preset).
file(READ ${PROJECT_SOURCE_DIR}/app/windows/readme.txt.in readme)
string(CONFIGURE "${readme}" readme @ONLY)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/README.txt CONTENT "${readme}" NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME orvane-converter)
set(CPACK_PACKAGE_VENDOR "ORVANE translators")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME orvane-converter-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
include(CPack)
