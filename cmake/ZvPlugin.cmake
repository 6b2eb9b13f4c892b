# zv_add_plugin(name SOURCES... [OUTPUT_DIR dir])
#
# A plugin is a MODULE library named after the plugin, without the "lib"
# prefix, that exports exactly zvGetPluginRec, zvPluginSystemVersion and
# zvPluginSupportedVersion: everything else is hidden.
function(zv_add_plugin name)
  cmake_parse_arguments(ARG "ALLOW_UNDEFINED" "OUTPUT_DIR" "SOURCES" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR "${ZV_PLUGIN_OUTPUT_DIR}")
  endif()
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIR}"
    LINK_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/plugin.map")
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/include")
  target_link_options(${name} PRIVATE
    "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/plugin.map")
  # The sanitizer runtimes live in the host program, so a sanitized plugin
  # has undefined symbols by design.
  if(NOT ZV_SANITIZE AND NOT ARG_ALLOW_UNDEFINED)
    target_link_options(${name} PRIVATE "-Wl,-z,defs")
  endif()
  zv_target_warnings(${name})
endfunction()
