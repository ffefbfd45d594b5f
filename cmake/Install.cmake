# What `cmake --install` puts beside the executable (whose rule is in src/CMakeLists.txt): the
# desktop entry and the scalable icon, where desktops look for them under the prefix.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icon/veldrane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icon/veldrane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
