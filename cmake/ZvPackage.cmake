# `cpack` in a build tree makes two Debian packages: wavry (the programs
# and the shipped plugins; dpkg-shlibdeps reads its dependencies from the
# binaries, all but those the plugins load when first needed: ALSA to
# play, libsndfile for the files it reads and writes, FFmpeg to read what
# only it reads) and
# zvplugin-dev (the SDK).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wavry)
set(CPACK_PACKAGE_VENDOR "wavry developers")
set(CPACK_PACKAGE_CONTACT "wavry developers <wavry@users.noreply.github.com>")
# Debian packages live under /usr; the programs find the plugins packaged
# with them relative to themselves, whatever prefix the tree was configured
# with.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Both packages come from one source, with one changelog.
set(CPACK_DEBIAN_PACKAGE_SOURCE wavry)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# Debian ships binaries without their symbol tables.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME wavry)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# ALSA, libsndfile and libsoxr are opened at run time, so the
# shared-library scan cannot see them: they are named here. input_sndfile
# lists MPEG audio among its types, which libsndfile reads from 1.1.0 on.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libasound2, libsndfile1 (>= 1.1.0), libsoxr0")
# input_ffmpeg loads FFmpeg's libraries when a file needs them, and refuses
# such files without them. input_sndfile loads libvorbisfile to decode a
# long Ogg Vorbis file on several cores, and has libsndfile read it on one
# without it.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "${ZV_FFMPEG_DEBIAN_PACKAGES}, libvorbisfile3")
# The first line is the synopsis; lintian and apt show the rest as the
# long description.
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "Sound-file player and converter driven by plugins
wavry plays sound files or converts them into one file: it reads each input
through a plugin that recognises it (WAV, AIFF, FLAC, Ogg, MP3 and more
through libsndfile; M4A with AAC or ALAC, WebM, Matroska, WMA, AC-3 and
the sound of MP4 videos through FFmpeg's libraries; or headerless PCM),
applies a gain, and plays the
samples on an ALSA device or writes them, one input after another, into one
output file. plugvet loads plugins the way the player does and reports
their name, version and description, or why they were refused, and lists
every plugin on the search path.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME zvplugin-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "SDK for writing wavry plugins
A wavry plugin is a shared library that exports its record and two version
functions. This package holds the C headers of the record, the pkg-config
file and CMake package that build a plugin with the right exports, the
plugin author's guide, zvplugin(7) and a complete example reader.")
# plugvet is how an author checks a plugin.
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# What Debian asks of every package: its copyright file and its changelog
# in its own documentation directory. lintian finds nothing else to warn
# of; a warning that had to stay would be explained in an overrides file
# installed as share/lintian/overrides/<package>.
zv_gzip("${PROJECT_SOURCE_DIR}/cmake/debian/changelog" debian_changelog)
foreach(package_component wavry:runtime zvplugin-dev:dev)
  string(REPLACE ":" ";" pair "${package_component}")
  list(GET pair 0 package)
  list(GET pair 1 component)
  install(FILES cmake/debian/copyright "${debian_changelog}"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${component})
endforeach()

include(CPack)
