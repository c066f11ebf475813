# Window tests run with Qt Test on Qt's offscreen platform: no display needed.
#
# cfgcodec_qt_test(<target> SOURCES <files> [LIBRARIES <libs>] [FUNCTIONS <names>])
# builds one Qt Test program. Without FUNCTIONS it is one CTest test; with
# FUNCTIONS every named test function is its own CTest test in a process of its
# own, for tests that need a fresh application object.

find_package(Qt6 REQUIRED COMPONENTS Test)

# The environment of a window test in <out_var>. OFFSCREEN adds Qt's offscreen
# platform; without it the test brings its own display.
function(cfgcodec_qt_test_environment out_var)
  cmake_parse_arguments(ARG "OFFSCREEN" "" "" ${ARGN})
  # Without XDG_RUNTIME_DIR, Qt makes $TMPDIR/runtime-$USER and leaves it
  # there; the window tests share one of the build's own instead, private to
  # its owner as Qt wants it.
  set(runtime ${PROJECT_BINARY_DIR}/tests/qt-runtime)
  file(MAKE_DIRECTORY ${runtime})
  file(CHMOD ${runtime} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(environment XDG_RUNTIME_DIR=${runtime})
  if(ARG_OFFSCREEN)
    list(APPEND environment QT_QPA_PLATFORM=offscreen)
  endif()
  if(CFGCODEC_SANITIZE)
    # Qt, fontconfig and the X libraries keep caches until exit by design;
    # only those are suppressed, and only for the window tests.
    list(APPEND environment
         "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lsan-qt.supp:print_suppressions=0")
  endif()
  set(${out_var} "${environment}" PARENT_SCOPE)
endfunction()

function(cfgcodec_qt_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;FUNCTIONS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE cfgcodec_ui_test_support ${ARG_LIBRARIES})
  cfgcodec_warnings(${target})
  cfgcodec_qt_test_environment(environment OFFSCREEN)
  if(ARG_FUNCTIONS)
    foreach(function IN LISTS ARG_FUNCTIONS)
      add_test(NAME ${target}.${function} COMMAND ${target} ${function})
      set_tests_properties(${target}.${function} PROPERTIES
                           ENVIRONMENT "${environment}" TIMEOUT 60)
    endforeach()
  else()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
                         ENVIRONMENT "${environment}" TIMEOUT 120)
  endif()
endfunction()
