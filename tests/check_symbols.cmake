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

# Fails, saying library does what, on the first of symbols that matches
# pattern and is not in allowed.
function(refuse_matching library what symbols pattern allowed)
  foreach(symbol IN LISTS symbols)
    if(symbol MATCHES "${pattern}" AND NOT symbol IN_LIST allowed)
      message(FATAL_ERROR "${library} ${what} ${symbol}")
    endif()
  endforeach()
endfunction()

foreach(library IN LISTS LIBRARIES)
  symbols_of("${library}" --defined-only exported)
  refuse_matching("${library}" exports "${exported}" "${WATCHED}" "${ALLOWED}")
  foreach(symbol IN LISTS REQUIRED)
    if(NOT symbol IN_LIST exported)
      message(FATAL_ERROR "${library} does not export ${symbol}")
    endif()
  endforeach()
  if(DEFINED FORBIDDEN_IMPORTS)
    symbols_of("${library}" --undefined-only imported)
    refuse_matching("${library}" needs "${imported}" "${FORBIDDEN_IMPORTS}" "${ALLOWED_IMPORTS}")
  endif()
endforeach()
