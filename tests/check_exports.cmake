# cmake -DNM=nm -DLIBRARIES="a;b" [-DWATCHED=regex] [-DALLOWED="x;y"] [-DREQUIRED="x;y"]
#       -P check_exports.cmake
# Fails when a library or program exports a symbol that matches WATCHED
# (every symbol by default) and is not ALLOWED, or lacks one of REQUIRED.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED WATCHED)
  set(WATCHED ".")
endif()
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND "${NM}" -D --defined-only "${library}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${library}")
  endif()
  string(REGEX MATCHALL "[^ \n]+\n" lines "${symbols}")
  set(exported)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" symbol)
    list(APPEND exported "${symbol}")
    if(symbol MATCHES "${WATCHED}" AND NOT symbol IN_LIST ALLOWED)
      message(FATAL_ERROR "${library} exports ${symbol}")
    endif()
  endforeach()
  foreach(symbol IN LISTS REQUIRED)
    if(NOT symbol IN_LIST exported)
      message(FATAL_ERROR "${library} does not export ${symbol}")
    endif()
  endforeach()
endforeach()
