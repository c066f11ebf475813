# cfgcodec_layer_includes(<target> <folder>): the headers other layers may use
# sit in <folder>/include (as cfgcodec/<layer>/Name.h) and reach every target
# that links <target>; the layer's internals stay in <folder> itself, beside
# the sources that include them by their bare names. <target>_internals adds
# that folder for the layer's own tests and benchmarks, which look inside.
include_guard(GLOBAL)

function(cfgcodec_layer_includes target folder)
  target_include_directories(${target} PUBLIC ${folder}/include)
  add_library(${target}_internals INTERFACE)
  target_include_directories(${target}_internals INTERFACE ${folder})
  target_link_libraries(${target}_internals INTERFACE ${target})
endfunction()
