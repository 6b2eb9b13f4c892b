# Warnings and sanitizers shared by every target of the project.

if(ZV_SANITIZE)
  set(ZV_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  add_compile_options(${ZV_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

function(zv_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
