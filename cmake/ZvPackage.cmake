# `cpack` in a build tree makes two Debian packages: wavry (the programs
# and the shipped plugins; dpkg-shlibdeps reads its dependencies from the
# binaries, all but ALSA, which output_audio loads only to play) and
# zvplugin-dev (the SDK).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wavry)
set(CPACK_PACKAGE_VENDOR "wavry developers")
set(CPACK_PACKAGE_CONTACT "wavry developers <wavry@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sound-file player and converter driven by plugins")
# Debian packages live under /usr; the programs find the plugins packaged
# with them relative to themselves, whatever prefix the tree was configured
# with.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME wavry)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS libasound2)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "wavry plays sound files or converts them into one file; plugvet checks plugins.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME zvplugin-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "Headers, pkg-config and CMake files, guide and example for wavry plugins.")
# plugvet is how an author checks a plugin.
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
include(CPack)
