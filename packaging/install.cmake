# Installation where a Linux desktop expects things, and the Debian package.
include(GNUInstallDirs)

foreach(program korvat korvat-bank korvat-drive)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/bank/store/ DESTINATION ${CMAKE_INSTALL_DATADIR}/korvat/bank)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/korvat.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/korvat.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME korvat-diagnostic)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KORVAT Diagnostic developers <korvat@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Computer-adaptive diagnostic test practice")
set(CPACK_PACKAGE_DESCRIPTION
    "Sit a full-length, computer-adaptive diagnostic test with a timed Quantitative and a timed\n"
    "Verbal section, then review every answer with its explanation. Comes with a sample\n"
    "question bank and korvat-bank, the tool to write your own.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
