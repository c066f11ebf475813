# cfgcodec_platform_sources(<variable> [ENDING <text>] <name>...): appends to
# <variable> the source of each <name> for the system being built for,
# <name>Win<text>.cpp on Windows and <name>Posix<text>.cpp elsewhere, so the
# choice of system is made here once instead of in every list of sources.
# Names may carry a folder (file/FileIo); ENDING serves pairs such as
# DescriptorStreamPosixTest.cpp.
include_guard(GLOBAL)

function(cfgcodec_platform_sources variable)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "ENDING" "")
  if(WIN32)
    set(_system Win)
  else()
    set(_system Posix)
  endif()
  set(_sources ${${variable}})
  foreach(_name IN LISTS _arg_UNPARSED_ARGUMENTS)
    list(APPEND _sources ${_name}${_system}${_arg_ENDING}.cpp)
  endforeach()
  set(${variable} ${_sources} PARENT_SCOPE)
endfunction()
