# cmake -DNM=nm -DLIBRARIES="a.so;b.so" -P check_exports.cmake
# Fails unless every library exports nothing but the plugin functions.
cmake_minimum_required(VERSION 3.25)
set(allowed zvGetPluginRec zvPluginSystemVersion zvPluginSupportedVersion)
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND "${NM}" -D --defined-only "${library}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${library}")
  endif()
  string(REGEX MATCHALL "[^ \n]+\n" lines "${symbols}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" symbol)
    if(NOT symbol IN_LIST allowed)
      message(FATAL_ERROR "${library} exports ${symbol}")
    endif()
  endforeach()
endforeach()
