# zv_plugin_module(target MAP version_script SOURCES...)
#
# What every plugin build shares, in this tree and in the installed SDK: a
# MODULE library named after the plugin, without the "lib" prefix, that
# exports exactly zvGetPluginRec, zvPluginSystemVersion and
# zvPluginSupportedVersion (hidden visibility and the version script) and
# finds the libraries installed beside it through its run path. The build
# tree takes the same run path: left to itself, CMake pads an empty one
# with colons, whose empty entries make the loader search the current
# directory for every library a plugin needs.
function(zv_plugin_module target)
  cmake_parse_arguments(ARG "" "MAP" "SOURCES" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    INSTALL_RPATH "$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON
    LINK_DEPENDS "${ARG_MAP}")
  target_link_options(${target} PRIVATE "-Wl,--version-script=${ARG_MAP}")
endfunction()
