# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged tree of the Debian
# package, after the install rules and before the tree is packed: it adds what
# Debian expects of every package and the install rules do not make, namely
# the copyright file, the changelog and gzipped manual pages, and it gives
# every folder of the tree mode 0755.
#
# The changelog's newest entry must name the version being packaged: a
# package whose changelog lags its version is refused here rather than built.

set(_packaging "${CPACK_CFGCODEC_PACKAGING_DIR}")
set(_root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${_root}/bin")
  message(FATAL_ERROR "DebStaging: no staged programs under ${_root}")
endif()

file(STRINGS "${_packaging}/changelog" _first LIMIT_COUNT 1)
if(NOT _first MATCHES "^${CPACK_PACKAGE_NAME} \\(([^)]+)\\) ")
  message(FATAL_ERROR "DebStaging: ${_packaging}/changelog does not start with a Debian changelog entry")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
  message(FATAL_ERROR "DebStaging: the newest entry of ${_packaging}/changelog is for version "
                      "${CMAKE_MATCH_1}, the package is ${CPACK_PACKAGE_VERSION}: add an entry")
endif()

# gzip -n leaves the name and time out of the header, so the same input always
# gives the same bytes.
function(_gzip_to input output)
  execute_process(COMMAND gzip -9 -n -c "${input}" OUTPUT_FILE "${output}" RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "DebStaging: gzip of ${input} failed: ${_status}")
  endif()
  file(CHMOD "${output}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

set(_doc "${_root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${_doc}")
file(COPY "${_packaging}/copyright" DESTINATION "${_doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# A package whose version has no Debian revision is native, and a native
# package's changelog is changelog.gz.
_gzip_to("${_packaging}/changelog" "${_doc}/changelog.gz")

file(GLOB_RECURSE _pages LIST_DIRECTORIES false "${_root}/share/man/*")
foreach(_page IN LISTS _pages)
  if(NOT _page MATCHES "\\.gz$")
    _gzip_to("${_page}" "${_page}.gz")
    file(REMOVE "${_page}")
  endif()
endforeach()

# The archive takes each folder's mode from the staged tree, and those folders
# were made under the builder's umask: CPack's staging root, the parents the
# install rules create (CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS does not
# reach those) and share/doc above. At umask 077 they came out 0700, a package
# whose programs no one but root could reach, so every folder gets Debian's
# 0755 here. The files need no such pass: the install rules and this script
# give each one an explicit mode.
file(GLOB_RECURSE _folders LIST_DIRECTORIES true "${_root}/*")
set(_staged_folders "${_root}")
foreach(_entry IN LISTS _folders)
  if(IS_DIRECTORY "${_entry}" AND NOT IS_SYMLINK "${_entry}")
    list(APPEND _staged_folders "${_entry}")
  endif()
endforeach()
file(CHMOD ${_staged_folders} DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
