# zv_add_plugin(name SOURCES... [OUTPUT_DIR dir] [ALLOW_UNDEFINED])
#
# A plugin of this tree (see ZvPluginModule.cmake), written to
# ${ZV_PLUGIN_OUTPUT_DIR} unless OUTPUT_DIR names another directory, with
# no undefined symbols.
include("${CMAKE_CURRENT_LIST_DIR}/ZvPluginModule.cmake")

function(zv_add_plugin name)
  cmake_parse_arguments(ARG "ALLOW_UNDEFINED" "OUTPUT_DIR" "SOURCES" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR "${ZV_PLUGIN_OUTPUT_DIR}")
  endif()
  zv_plugin_module(${name} MAP "${PROJECT_SOURCE_DIR}/cmake/plugin.map" SOURCES ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIR}")
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/include")
  # The sanitizer runtimes live in the host program, so a sanitized plugin
  # has undefined symbols by design.
  if(NOT ZV_SANITIZE AND NOT ZV_FUZZ AND NOT ARG_ALLOW_UNDEFINED)
    target_link_options(${name} PRIVATE "-Wl,-z,defs")
  endif()
  zv_target_warnings(${name})
  # The host refuses a plugin that its group or other users may write; a
  # umask of 002 would leave every plugin of the tree, and its directory,
  # so.
  add_custom_command(TARGET ${name} POST_BUILD
                     COMMAND chmod go-w "$<TARGET_FILE:${name}>" "$<TARGET_FILE_DIR:${name}>"
                     VERBATIM)
endfunction()
