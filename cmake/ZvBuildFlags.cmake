# Warnings, sanitizers and the lean link shared by the targets of the
# project.

# A fuzz tree (scripts/fuzz) builds the same libraries and plugins as any
# other, all of them with libFuzzer's coverage instrumentation and the
# sanitizers; fuzz/ adds the targets.
option(ZV_FUZZ "Build the libFuzzer targets, and the whole tree for them (needs clang)" OFF)
if(ZV_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZV_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
endif()

if(ZV_SANITIZE OR ZV_FUZZ)
  set(ZV_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  add_compile_options(${ZV_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(zv_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Code and data a program or plugin does not use stay out of it: every run
# maps what the loader and the first calls touch, and a smaller file is
# fewer pages around each touch.
add_compile_options(-ffunction-sections -fdata-sections)

# The programs and the plugins we ship carry the pieces of the C++ runtime
# they use, or none (plugins/CMakeLists.txt). Loading libstdc++ and
# libgcc_s whole costs every run more than a megabyte of resident pages,
# most of it the loader walking their symbol tables. The programs export
# no symbol, so their copy stays their own.
option(ZV_STATIC_CXX_RUNTIME "Link the C++ runtime into the programs" ON)

# Links target the way a program or a shipped plugin is linked.
function(zv_lean_link target)
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  get_target_property(type ${target} TYPE)
  if(ZV_STATIC_CXX_RUNTIME AND type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
