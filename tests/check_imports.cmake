# cmake -DNM=nm -DLIBRARIES="a;b" -DFORBIDDEN=regex [-DALLOWED="x;y"]
#       -P check_imports.cmake
# Fails when a library needs from elsewhere a symbol that matches FORBIDDEN
# and is not ALLOWED. Version suffixes such as @GLIBC_2.2.5 are ignored.
cmake_minimum_required(VERSION 3.25)
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND "${NM}" -D --undefined-only "${library}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${library}")
  endif()
  string(REGEX MATCHALL "U [^ \n@]+" imports "${symbols}")
  foreach(import IN LISTS imports)
    string(SUBSTRING "${import}" 2 -1 symbol)
    if(symbol MATCHES "${FORBIDDEN}" AND NOT symbol IN_LIST ALLOWED)
      message(FATAL_ERROR "${library} needs ${symbol}")
    endif()
  endforeach()
endforeach()
