# Windows-only build helpers, harmless to include elsewhere.
#
# cfgcodec_utf8_manifest(<target>): embeds cmake/utf8.manifest in an executable,
# so its ANSI code page is UTF-8 and narrow names hold any character. Every
# Windows executable of the project but the window program (which has its own
# manifest) calls it; on other systems it does nothing.
#
# cfgcodec_version_resource(<target> <description>): embeds a version resource
# (cmake/version.rc.in) with the project's version, product and company names
# and copyright (CFGCODEC_COMPANY and CFGCODEC_COPYRIGHT of the top-level
# CMakeLists.txt), and DESCRIPTION as the file's description. Every shipped
# Windows executable calls it; on other systems it does nothing.
include_guard(GLOBAL)

# Paths come from the function's own folder: a variable set here would exist
# only in the directory that included this file first.
function(cfgcodec_utf8_manifest target)
  if(NOT WIN32)
    return()
  endif()
  set(_rc "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/utf8.rc")
  target_sources(${target} PRIVATE "${_rc}")
  # windres looks for the manifest named in the .rc beside it only when told to.
  set_property(SOURCE "${_rc}" TARGET_DIRECTORY ${target} APPEND PROPERTY
               INCLUDE_DIRECTORIES "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  # The manifest is read at compile time; a change to it must rebuild the resource.
  set_property(SOURCE "${_rc}" TARGET_DIRECTORY ${target} APPEND PROPERTY
               OBJECT_DEPENDS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/utf8.manifest")
endfunction()

function(cfgcodec_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  set(_name "${target}")
  set(_description "${description}")
  set(_rc "${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version.rc.in" "${_rc}" @ONLY)
  target_sources(${target} PRIVATE "${_rc}")
endfunction()
