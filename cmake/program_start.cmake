# The programs a user starts, and the interpreter the picker starts for
# every listing, begin before anything is drawn: the C++ runtime is linked
# in and what is never called is left out, so that the dynamic loader has
# only the C library to map and resolve and few pages to touch. Sanitizer
# builds keep the shared runtime their instrumentation expects.
set(MOVIRAK_FAST_START OFF)
if(NOT MOVIRAK_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(MOVIRAK_FAST_START ON)
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

function(movirak_fast_start target)
  if(MOVIRAK_FAST_START)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc
                        LINKER:-O1,--as-needed,--gc-sections,-z,pack-relative-relocs,-z,relro,-z,now)
  endif()
endfunction()
