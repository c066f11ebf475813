# Project-wide warning set; every target of ours gets it through cfgcodec_warnings().
function(cfgcodec_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${CFGCODEC_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
      -Wconversion -Wsign-conversion -Wnon-virtual-dtor -Wold-style-cast
      $<$<BOOL:${CFGCODEC_WERROR}>:-Werror>)
  endif()
endfunction()
