# cmake -DCOMPILER=... -DSTANDARD=... -DSOURCE_DIR=dir -DINCLUDES=dirs
#       -DREACHES=headers -DMISSES=headers -DWORK=dir -P check_reach.cmake
#
# Compiles a probe that includes one header, for each header, as if it
# were a source of the target in SOURCE_DIR: quoted includes are looked
# for there first, then in the target's include directories. Each of
# REACHES must compile, and each of MISSES must fail because the header is
# not found.
set(flags "-iquote${SOURCE_DIR}")
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags "-I${dir}")
endforeach()
file(MAKE_DIRECTORY "${WORK}")

function(probe header result_var output_var)
  string(MAKE_C_IDENTIFIER "${header}" stem)
  set(source "${WORK}/${stem}.cpp")
  file(WRITE "${source}" "#include \"${header}\"\n")
  execute_process(COMMAND "${COMPILER}" ${STANDARD} -fsyntax-only ${flags} "${source}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

set(failures 0)
foreach(header IN LISTS REACHES)
  probe("${header}" result output)
  if(NOT result EQUAL 0)
    message("${header} should be reachable, but the probe failed:\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
foreach(header IN LISTS MISSES)
  probe("${header}" result output)
  string(FIND "${output}" "${header}" named)
  if(result EQUAL 0)
    message("${header} should be out of reach, but the probe compiled")
    math(EXPR failures "${failures} + 1")
  elseif(named EQUAL -1 OR NOT output MATCHES "No such file|file not found")
    message("${header}: the probe failed for another reason than a missing header:\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the include checks failed")
endif()
