# What `cmake --install` puts under the prefix, in two components:
# "runtime" (the programs, the shipped plugins, their man pages) and "dev"
# (what plugin authors build against: headers, pkg-config and CMake files,
# the guide, zvplugin(7) and the example). Every installed file finds the
# others relative to itself, so the prefix may be given at install time.
include(CMakePackageConfigHelpers)

set(ZV_PLUGIN_LIBDIR "${CMAKE_INSTALL_LIBDIR}/zv/plugins")
set(ZV_VERSION_SCRIPT_DIR "${CMAKE_INSTALL_DATADIR}/zvplugin")
set(ZV_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/zvplugin")
set(ZV_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/zvplugin")
file(RELATIVE_PATH ZV_PREFIX_FROM_PKGCONFIG "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")

install(FILES docs/plugvet.1 docs/wavry.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
        COMPONENT runtime)

install(DIRECTORY include/zv DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT dev)
install(FILES cmake/plugin.map DESTINATION "${ZV_VERSION_SCRIPT_DIR}" COMPONENT dev)

configure_file(cmake/zvplugin.pc.in zvplugin.pc @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/zvplugin.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
        COMPONENT dev)

configure_package_config_file(cmake/zvpluginConfig.cmake.in zvpluginConfig.cmake
  INSTALL_DESTINATION "${ZV_CMAKE_PACKAGE_DIR}"
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR ZV_VERSION_SCRIPT_DIR ZV_PLUGIN_LIBDIR)
write_basic_package_version_file(zvpluginConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/zvpluginConfig.cmake"
              "${PROJECT_BINARY_DIR}/zvpluginConfigVersion.cmake"
              cmake/ZvPluginModule.cmake
        DESTINATION "${ZV_CMAKE_PACKAGE_DIR}" COMPONENT dev)

install(FILES docs/zvplugin.7 DESTINATION "${CMAKE_INSTALL_MANDIR}/man7" COMPONENT dev)
install(FILES docs/plugin-guide.md DESTINATION "${ZV_DOC_DIR}" COMPONENT dev)
install(DIRECTORY examples/ DESTINATION "${ZV_DOC_DIR}/examples" COMPONENT dev)
