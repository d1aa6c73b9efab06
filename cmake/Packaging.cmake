# The Debian package, made by CPack's DEB generator: the package workflow
# preset configures, builds, packs and then checks it (tests/deb).
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/orvane-converter)
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/packaging/changelog ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(orvane_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz} DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane-converter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ORVANE Wiki Japanese Translation Project <translation@orvane.net>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
# The Qt and C++ libraries, from what the binaries link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The dialog's Japanese text wants a font that has it: any of those the
# dialog looks for in place of MS UI Gothic (platform/src/qt/dialog_template.cpp).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic | fonts-takao-gothic")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "fold wiki translations back into ORVANE's text tables
Translators of ORVANE keep the game's text tables as wiki pages and write
each Japanese translation on the line directly below its <text> line.
This package folds such a page back into table form, where every
translation takes the place of the untranslated text in the line above.
.
It has three programs: orvane-converter, a desktop dialog to paste a page
into; orvane-merge, a command-line filter for files and pipes that warns
about translations it could not apply or that lose the game's codes; and
orvane-page, which writes the page of a new English table with the
translations of an old one carried over and the changed ones marked.")
set(CPACK_STRIP_FILES ON)
# A stripped install also drops the compiler's notes from the programs, as
# Debian's own packaging does (lintian's binary-has-unneeded-section).
set(stripped orvane-merge orvane-page)
if(ORVANE_BUILD_GUI)
  list(APPEND stripped orvane-converter)
endif()
foreach(program IN LISTS stripped)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" COMMAND_ERROR_IS_FATAL ANY)
endif()")
endforeach()
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
