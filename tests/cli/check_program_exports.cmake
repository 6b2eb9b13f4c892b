# cmake -DNM=nm -DPROGRAMS="a;b" -P check_program_exports.cmake
# Fails when a program exports a symbol of the support library.
cmake_minimum_required(VERSION 3.25)
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND "${NM}" -D --defined-only "${program}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${program}")
  endif()
  string(REGEX MATCHALL "[^ \n]*zv[^ \n]*" exported "${symbols}")
  if(exported)
    message(FATAL_ERROR "${program} exports ${exported}")
  endif()
endforeach()
