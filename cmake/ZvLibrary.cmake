# The host's libraries, one per folder, and how a folder's headers are
# reached. Includes name the folder ("options/setup.h"), so the source root
# on an include path would open every folder to everyone. Instead each
# library's sources see their own folder through a link in the build tree,
# and what links the library sees another build-tree directory holding
# links to the folder's public headers only.

# zv_folder_include_dir(var): a directory in the build tree holding one
# link, named after the current source folder, to that folder; includes of
# "<folder>/..." then reach all of it and nothing beside it.
function(zv_folder_include_dir var)
  cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME folder)
  set(dir "${PROJECT_BINARY_DIR}/include-own/${folder}")
  file(MAKE_DIRECTORY "${dir}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${dir}/${folder}" SYMBOLIC)
  set(${var} "${dir}" PARENT_SCOPE)
endfunction()

# zv_add_library(name SOURCES... PUBLIC_HEADERS... [LINKS libraries...])
#
# The current folder's static library. Its sources see the folder, the
# plugin ABI in include/ and what LINKS export; a target linking it sees
# only PUBLIC_HEADERS of the folder, besides include/.
function(zv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_HEADERS;LINKS" ${ARGN})
  cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME folder)
  set(api "${PROJECT_BINARY_DIR}/include-api/${folder}")
  # Made anew, so that a header taken off the list stops being reachable.
  file(REMOVE_RECURSE "${api}")
  file(MAKE_DIRECTORY "${api}/${folder}")
  foreach(header IN LISTS ARG_PUBLIC_HEADERS)
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${api}/${folder}/${header}"
         SYMBOLIC)
  endforeach()
  zv_folder_include_dir(own)

  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${own}" INTERFACE "${api}"
                             PUBLIC "${PROJECT_SOURCE_DIR}/include")
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  zv_target_warnings(${name})
endfunction()

# Tests, benchmarks and fuzz targets reach the folders' internal headers
# through this target, which puts the source root on their include path;
# nothing that ships links it.
add_library(zvinternals INTERFACE)
target_include_directories(zvinternals INTERFACE "${PROJECT_SOURCE_DIR}")
