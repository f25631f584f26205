# Compiler flags shared by every target. Never -ffast-math: the DSP relies on
# IEEE semantics (NaN checks, exact table values).
set(TL_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_compile_options(-msse2 -mfpmath=sse)
  endif()
  # Static runtime: the DLL must load in any host without mingw DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(_WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
endif()

if(TL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # The threading stress test runs its full length only here.
  add_compile_definitions(TL_THREAD_SANITIZER=1)
endif()

if(TL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(tl_apply_flags target)
  target_compile_options(${target} PRIVATE ${TL_WARNINGS})
endfunction()
