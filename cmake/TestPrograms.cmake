# The test programs are compiled in three builds (sanitizers, the package's,
# Windows), and most of their time went to what each of their sources repeats:
# parsing GoogleTest and the standard headers (about 1.7 s a source) and
# instantiating the same templates again. Two CMake features cut that for
# every test program of a folder tree, walked once all its programs exist, so
# a new test program needs no line of its own:
# - a precompiled header (CFGCODEC_TEST_PCH), compiled once in
#   cfgcodec_test_headers and reused by every program;
# - unity builds (CFGCODEC_TEST_UNITY), which compile up to eight sources of
#   a program as one. The sources of one program therefore share a namespace:
#   what two of them define alike lives in a header they share, and what a
#   source keeps to itself has a name of its own;
# - outside Debug builds (CFGCODEC_TEST_O1), the test code at -O1 without
#   debugging information: the package's and the Windows build's -O3/-O2 -g
#   made a test source cost two to three times as much, for code that only
#   drives the programs. The programs and libraries under test keep their
#   build's flags; the sanitizer build (Debug) keeps -O0 -g for debugging.
#
# Only programs whose compile flags match those of cfgcodec_test_headers can
# reuse its header (GCC refuses one built with other code-generation flags or
# definitions it depends on, and -Winvalid-pch makes that an error): the
# windows' tests (folders named qt and win32) compile with Qt's definitions
# and position-independent code, or with UNICODE, so they compile their
# headers themselves.

option(CFGCODEC_TEST_PCH "Test programs share one precompiled header" ON)
option(CFGCODEC_TEST_UNITY "Test programs compile up to eight sources as one" ON)
option(CFGCODEC_TEST_O1 "Test code outside Debug builds is compiled at -O1 without debugging information" ON)

# -O1 -g0 on TARGET's own sources when CFGCODEC_TEST_O1 is on, after the
# build's flags so that they win.
function(_cfgcodec_light_test_code target)
  if(CFGCODEC_TEST_O1 AND NOT MSVC)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1 -g0>)
  endif()
endfunction()

set(_cfgcodec_test_headers <gtest/gtest.h> <algorithm> <cstdint> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <optional> <string> <string_view> <vector>)

function(_cfgcodec_test_headers_target)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/test_headers.cpp "// The precompiled test headers' own source.\n")
  add_library(cfgcodec_test_headers STATIC ${CMAKE_CURRENT_BINARY_DIR}/test_headers.cpp)
  target_link_libraries(cfgcodec_test_headers PRIVATE GTest::gtest)
  cfgcodec_warnings(cfgcodec_test_headers)
  _cfgcodec_light_test_code(cfgcodec_test_headers)
  target_precompile_headers(cfgcodec_test_headers PRIVATE ${_cfgcodec_test_headers})
endfunction()

function(_cfgcodec_speed_up_folder directory)
  set(_own_headers FALSE)
  if(directory MATCHES "/(qt|win32)$")
    set(_own_headers TRUE)
  endif()
  get_property(_targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    get_target_property(_libraries ${_target} LINK_LIBRARIES)
    if(NOT _type STREQUAL "EXECUTABLE" OR NOT _libraries MATCHES "GTest::")
      continue()
    endif()
    _cfgcodec_light_test_code(${_target})
    if(CFGCODEC_TEST_PCH AND NOT _own_headers)
      target_precompile_headers(${_target} REUSE_FROM cfgcodec_test_headers)
    endif()
    if(CFGCODEC_TEST_UNITY)
      set_target_properties(${_target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
  endforeach()
  get_property(_folders DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(_folder IN LISTS _folders)
    _cfgcodec_speed_up_folder(${_folder})
  endforeach()
endfunction()

# The GoogleTest programs under DIRECTORY, in every folder beneath it.
function(cfgcodec_speed_up_tests directory)
  if(CFGCODEC_TEST_PCH)
    _cfgcodec_test_headers_target()
  endif()
  _cfgcodec_speed_up_folder(${directory})
endfunction()
