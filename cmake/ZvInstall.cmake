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
# The SDK holds no library, so its pkg-config file is the same on every
# architecture and lives where every pkg-config, cross ones included, looks.
set(ZV_PKGCONFIG_DIR "${CMAKE_INSTALL_DATADIR}/pkgconfig")
file(RELATIVE_PATH ZV_PREFIX_FROM_PKGCONFIG "/prefix/${ZV_PKGCONFIG_DIR}" "/prefix")

# zv_gzip(source out_var): source compressed as gzip -9n does (no name, no
# time, so the same text gives the same bytes) into the build tree, built
# with everything; out_var names the result. Man pages and changelogs are
# installed so.
add_custom_target(zv_compressed ALL)
function(zv_gzip source out_var)
  get_filename_component(name "${source}" NAME)
  set(compressed "${PROJECT_BINARY_DIR}/compressed/${name}.gz")
  add_custom_command(OUTPUT "${compressed}"
                     COMMAND sh -c "mkdir -p \"$(dirname \"$1\")\" && gzip -9n -c \"$0\" > \"$1\""
                             "${source}" "${compressed}"
                     DEPENDS "${source}" VERBATIM)
  string(MAKE_C_IDENTIFIER "zv_gzip_${name}" target)
  add_custom_target(${target} DEPENDS "${compressed}")
  add_dependencies(zv_compressed ${target})
  set(${out_var} "${compressed}" PARENT_SCOPE)
endfunction()

zv_gzip("${PROJECT_SOURCE_DIR}/docs/plugvet.1" plugvet_page)
zv_gzip("${PROJECT_SOURCE_DIR}/docs/wavry.1" wavry_page)
install(FILES "${plugvet_page}" "${wavry_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
        COMPONENT runtime)

# One script completes both programs; bash-completion loads it by the
# command's name.
foreach(program wavry plugvet)
  install(FILES completion/zv-completion.bash
          DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME ${program}
          COMPONENT runtime)
endforeach()

install(DIRECTORY include/zv DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT dev)
install(FILES cmake/plugin.map DESTINATION "${ZV_VERSION_SCRIPT_DIR}" COMPONENT dev)

configure_file(cmake/zvplugin.pc.in zvplugin.pc @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/zvplugin.pc" DESTINATION "${ZV_PKGCONFIG_DIR}" COMPONENT dev)

configure_package_config_file(cmake/zvpluginConfig.cmake.in zvpluginConfig.cmake
  INSTALL_DESTINATION "${ZV_CMAKE_PACKAGE_DIR}"
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR ZV_VERSION_SCRIPT_DIR ZV_PLUGIN_LIBDIR)
write_basic_package_version_file(zvpluginConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/zvpluginConfig.cmake"
              "${PROJECT_BINARY_DIR}/zvpluginConfigVersion.cmake"
              cmake/ZvPluginModule.cmake
        DESTINATION "${ZV_CMAKE_PACKAGE_DIR}" COMPONENT dev)

zv_gzip("${PROJECT_SOURCE_DIR}/docs/zvplugin.7" zvplugin_page)
install(FILES "${zvplugin_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man7" COMPONENT dev)
install(FILES docs/plugin-guide.md DESTINATION "${ZV_DOC_DIR}" COMPONENT dev)
install(DIRECTORY examples/ DESTINATION "${ZV_DOC_DIR}/examples" COMPONENT dev)
