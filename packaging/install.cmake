# Installation where a Linux desktop expects things, and the Debian package.
#
#   bin/korvat, bin/korvat-bank, bin/korvat-drive      the programs
#   bin/korvat-server                                   the results server
#   lib/korvat/korvat-extras.so                         charts and network, loaded when needed
#   share/korvat/bank/                                  the bundled bank a first start copies
#   share/korvat/simulated_scores.csv                   korvat-server's simulated population
#   share/applications/korvat.desktop                   the desktop entry
#   share/icons/hicolor/scalable/apps/korvat.svg        its icon
#
# korvat finds the bundled bank through its own folder (../share/korvat/bank), so the same
# build serves `cmake --install` under any prefix and the package under /usr; korvat-server
# finds its population the same way. korvat starts korvat-server (beside it in bin/) on
# 127.0.0.1:8642 the first time it opens an address there and nothing answers, so the
# package needs no service of its own.
include(GNUInstallDirs)

foreach(program korvat korvat-bank korvat-drive korvat-server)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/bank/store/ DESTINATION ${CMAKE_INSTALL_DATADIR}/korvat/bank
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PROJECT_SOURCE_DIR}/server/reference/simulated_scores.csv
        DESTINATION ${CMAKE_INSTALL_DATADIR}/korvat)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/korvat.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/korvat.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

if(KORVAT_BUILD_TESTS AND TARGET korvat AND TARGET korvat-bank)
  add_test(NAME install_layout
    COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DSTORE=${PROJECT_SOURCE_DIR}/bank/store
      -DVERSION=${PROJECT_VERSION} -DWORK=${PROJECT_BINARY_DIR}/install_check
      -P ${PROJECT_SOURCE_DIR}/packaging/check_install.cmake)
endif()

set(CPACK_PACKAGE_NAME korvat-diagnostic)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KORVAT Diagnostic developers <korvat@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Computer-adaptive diagnostic test practice")
# One string: quoted pieces side by side would make a list, and its separators would show.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Sit a full-length, computer-adaptive diagnostic test with a timed Quantitative and a\n"
       "timed Verbal section, then review every answer with its explanation. Comes with a\n"
       "sample question bank, korvat-bank, the tool to write your own, and korvat-server,\n"
       "the results server that compares a score with the others.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The libraries, and with libqt6gui6 the X11 and offscreen platforms, come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Arial's metrics, which the screens are laid out for; the browser for the score comparison;
# a Wayland desktop without X11.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2 | fonts-liberation, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
