# Project-wide warning set; every target of ours gets it through cfgcodec_warnings().
# Warnings are errors only with CFGCODEC_WERROR, which the Makefile's builds
# turn on and a plain configure leaves off.
function(cfgcodec_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${CFGCODEC_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
      -Wconversion -Wsign-conversion -Wnon-virtual-dtor -Wold-style-cast
      $<$<BOOL:${CFGCODEC_WERROR}>:-Werror>)
  endif()
endfunction()
