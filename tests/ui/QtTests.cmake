# Window tests run with Qt Test on Qt's offscreen platform: no display needed.
#
# cfgcodec_qt_test(<target> SOURCES <files> [LIBRARIES <libs>] [FUNCTIONS <names>])
# builds one Qt Test program. Without FUNCTIONS it is one CTest test; with
# FUNCTIONS every named test function is its own CTest test in a process of its
# own, for tests that need a fresh application object.

find_package(Qt6 REQUIRED COMPONENTS Test)

set(CFGCODEC_QT_TEST_ENVIRONMENT QT_QPA_PLATFORM=offscreen)
if(CFGCODEC_SANITIZE)
  # Qt's and fontconfig's caches live until exit by design; only those are
  # suppressed, and only for the window tests.
  list(APPEND CFGCODEC_QT_TEST_ENVIRONMENT
       "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan-qt.supp:print_suppressions=0")
endif()

function(cfgcodec_qt_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;FUNCTIONS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE cfgcodec_ui_test_support ${ARG_LIBRARIES})
  cfgcodec_warnings(${target})
  if(ARG_FUNCTIONS)
    foreach(function IN LISTS ARG_FUNCTIONS)
      add_test(NAME ${target}.${function} COMMAND ${target} ${function})
      set_tests_properties(${target}.${function} PROPERTIES
                           ENVIRONMENT "${CFGCODEC_QT_TEST_ENVIRONMENT}" TIMEOUT 60)
    endforeach()
  else()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
                         ENVIRONMENT "${CFGCODEC_QT_TEST_ENVIRONMENT}" TIMEOUT 120)
  endif()
endfunction()
