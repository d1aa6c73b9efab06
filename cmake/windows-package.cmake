# The Windows packages of one architecture, made by cpack (the
# windows-package and windows32-package workflow presets), in
# build/<preset>/package:
#   orvane-converter-VERSION-ARCH.zip        both programs, the read-me, the
#                                            licence and the third-party
#                                            notices, in one folder
#   orvane-converter-VERSION-ARCH-setup.exe  the same files, installed for
#                                            the user (packaging/windows/
#                                            NSIS.template.in)
#   winget/                                  the winget manifests of the ZIP
# ARCH is win64 (x86-64) or win32 (x86).
set(ORVANE_WINDOWS_FILES ${CMAKE_BINARY_DIR}/windows-files)
if(ORVANE_WINDOWS_ARCHITECTURE STREQUAL "win64")
  set(ORVANE_WINDOWS_BITS 64)
else()
  set(ORVANE_WINDOWS_BITS 32)
endif()
file(READ ${PROJECT_SOURCE_DIR}/app/windows/readme.txt.in readme)
string(CONFIGURE "${readme}" readme @ONLY)
file(CONFIGURE OUTPUT ${ORVANE_WINDOWS_FILES}/README.txt CONTENT "${readme}" NEWLINE_STYLE CRLF)
# Text files in Windows' line breaks, for Notepad.
foreach(pair "LICENSE;LICENSE.txt" "packaging/windows/THIRD-PARTY-NOTICES.txt;THIRD-PARTY-NOTICES.txt")
  list(GET pair 0 source)
  list(GET pair 1 name)
  file(READ ${PROJECT_SOURCE_DIR}/${source} text)
  file(CONFIGURE OUTPUT ${ORVANE_WINDOWS_FILES}/${name} CONTENT "${text}" @ONLY NEWLINE_STYLE CRLF)
endforeach()
install(FILES ${ORVANE_WINDOWS_FILES}/README.txt ${ORVANE_WINDOWS_FILES}/LICENSE.txt
  ${ORVANE_WINDOWS_FILES}/THIRD-PARTY-NOTICES.txt DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME orvane-converter)
set(CPACK_PACKAGE_VENDOR "ORVANE Wiki Japanese Translation Project")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME orvane-converter-${PROJECT_VERSION}-${ORVANE_WINDOWS_ARCHITECTURE})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "ORVANE Wiki Text Converter")
set(CPACK_STRIP_FILES ON)
# The installer's own template (found on CPack's module path) and what it
# takes from here.
set(CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows ${CMAKE_MODULE_PATH})
set(CPACK_ORVANE_PRODUCT_NAME "ORVANE Wiki Text Converter")
# The uninstall entry's key: the same for every version and both editions.
set(CPACK_ORVANE_REGISTRY_KEY ORVANE.WikiTextConverter)
set(CPACK_ORVANE_ICON ${PROJECT_SOURCE_DIR}/app/res/converter.ico)
set(CPACK_ORVANE_LICENSE ${ORVANE_WINDOWS_FILES}/LICENSE.txt)
set(CPACK_ORVANE_HOMEPAGE https://orvane.net/converter/)
set(CPACK_ORVANE_ARCHITECTURE_NAME "${ORVANE_WINDOWS_BITS}-bit")
set(CPACK_ORVANE_BITS ${ORVANE_WINDOWS_BITS})
if(ORVANE_WINDOWS_BITS EQUAL 64)
  set(CPACK_ORVANE_64_BIT ON)
else()
  set(CPACK_ORVANE_64_BIT OFF)
endif()
# Per generator: the installer is ...-setup.exe.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/windows/cpack-options.cmake)

# The winget manifests, from the ZIP cpack has just made.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CPACK_ORVANE_PYTHON ${Python3_EXECUTABLE})
set(CPACK_ORVANE_WINGET_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/windows/winget.py)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/windows/winget-after-cpack.cmake)
include(CPack)
