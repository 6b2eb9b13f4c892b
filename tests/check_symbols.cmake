# cmake -DNM=nm -DLIBRARIES="a;b" [-DWATCHED=regex] [-DALLOWED="x;y"] [-DREQUIRED="x;y"]
#       [-DFORBIDDEN_IMPORTS=regex] [-DALLOWED_IMPORTS="x;y"] -P check_symbols.cmake
# Fails when a library or program exports a symbol that matches WATCHED
# (every symbol by default) and is not ALLOWED, lacks one of REQUIRED, or
# needs from elsewhere a symbol that matches FORBIDDEN_IMPORTS and is not
# in ALLOWED_IMPORTS. Version suffixes such as @GLIBC_2.2.5 are ignored.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED WATCHED)
  set(WATCHED ".")
endif()

# The names nm lists for library with option (--defined-only or
# --undefined-only), into the variable out.
function(symbols_of library option out)
  execute_process(COMMAND "${NM}" -D ${option} "${library}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${library}")
  endif()
  string(REGEX MATCHALL "[^ \n@]+(@[^ \n]*)?\n" lines "${listing}")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "@.*|\n" "" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

foreach(library IN LISTS LIBRARIES)
  symbols_of("${library}" --defined-only exported)
  foreach(symbol IN LISTS exported)
    if(symbol MATCHES "${WATCHED}" AND NOT symbol IN_LIST ALLOWED)
      message(FATAL_ERROR "${library} exports ${symbol}")
    endif()
  endforeach()
  foreach(symbol IN LISTS REQUIRED)
    if(NOT symbol IN_LIST exported)
      message(FATAL_ERROR "${library} does not export ${symbol}")
    endif()
  endforeach()
  if(DEFINED FORBIDDEN_IMPORTS)
    symbols_of("${library}" --undefined-only imported)
    foreach(symbol IN LISTS imported)
      if(symbol MATCHES "${FORBIDDEN_IMPORTS}" AND NOT symbol IN_LIST ALLOWED_IMPORTS)
        message(FATAL_ERROR "${library} needs ${symbol}")
      endif()
    endforeach()
  endif()
endforeach()
