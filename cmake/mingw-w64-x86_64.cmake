# Toolchain for cross-building 64-bit Windows programs on Debian with MinGW-w64
# (posix-threads GCC 12, so std::thread and std::mutex exist), fully static, and
# running them under Wine through scripts/windows/wine-run.sh wherever CMake
# runs a built program (add_test, gtest_discover_tests, try_run).
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCFGCODEC_WINDOWS_DEPS=$PWD/build-windows/deps
#
# CFGCODEC_WINDOWS_DEPS (cache variable, or the environment variable of that
# name) is the prefix scripts/windows/windows-deps.sh fills with GoogleTest and
# CLI11 built or copied for Windows. CFGCODEC_WINEPREFIX is the Wine prefix the
# tests run in (default: wine-prefix in the build folder; the environment
# variable of that name overrides it when the tests run), and
# CFGCODEC_WINEPREFIX_ALONE the second prefix of the tests that need a
# wineserver to themselves (default: wine-prefix-alone beside it; label
# wine-alone), so that they run one at a time beside the others rather than
# stopping them all.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_SYSTEM_VERSION 10.0)

set(_mingw_triplet x86_64-w64-mingw32)
# The -posix names, not the alternatives, so a machine whose alternative points
# at the win32-threads compiler still gets std::thread.
set(CMAKE_C_COMPILER   ${_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER  ${_mingw_triplet}-windres)
# CMake cannot derive the binutils prefix from the -posix compiler names.
set(CMAKE_AR      ${_mingw_triplet}-ar      CACHE FILEPATH "")
set(CMAKE_RANLIB  ${_mingw_triplet}-ranlib  CACHE FILEPATH "")
set(CMAKE_STRIP   ${_mingw_triplet}-strip   CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${_mingw_triplet}-objcopy CACHE FILEPATH "")
set(CMAKE_NM      ${_mingw_triplet}-nm      CACHE FILEPATH "")

# try_compile projects read this file again in a folder of their own: hand them
# the main project's settings instead of letting them derive new ones.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CFGCODEC_WINDOWS_DEPS CFGCODEC_WINEPREFIX CFGCODEC_WINEPREFIX_ALONE)

if(NOT DEFINED CFGCODEC_WINDOWS_DEPS AND DEFINED ENV{CFGCODEC_WINDOWS_DEPS})
  set(CFGCODEC_WINDOWS_DEPS "$ENV{CFGCODEC_WINDOWS_DEPS}")
endif()
if(CFGCODEC_WINDOWS_DEPS)
  set(CFGCODEC_WINDOWS_DEPS "${CFGCODEC_WINDOWS_DEPS}" CACHE PATH
      "Prefix with GoogleTest and CLI11 for Windows (scripts/windows/windows-deps.sh)")
endif()

if(NOT CFGCODEC_WINEPREFIX)
  set(CFGCODEC_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH
      "Wine prefix the cross-built programs run in")
endif()
if(NOT CFGCODEC_WINEPREFIX_ALONE)
  set(CFGCODEC_WINEPREFIX_ALONE "${CMAKE_BINARY_DIR}/wine-prefix-alone" CACHE PATH
      "Wine prefix of the tests that need a wineserver to themselves")
endif()

# Only Windows headers and libraries: the MinGW sysroot and our own prefix.
# Anything under /usr (Linux libc headers, host libraries, host CMake packages
# such as CLI11's, whose config adds /usr/include) must not leak in.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw_triplet} ${CFGCODEC_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# _FILE_OFFSET_BITS=64: off_t and st_size are 32-bit on MinGW otherwise, and
# offsets past 2 GiB truncate silently. Windows 10 API level, no min/max macros,
# and the lean windows.h (no winsock.h clashes).
set(_windows_defines "-D_FILE_OFFSET_BITS=64 -D_WIN32_WINNT=0x0A00 -DWIN32_LEAN_AND_MEAN -DNOMINMAX")
set(CMAKE_C_FLAGS_INIT   "${_windows_defines}")
set(CMAKE_CXX_FLAGS_INIT "${_windows_defines}")

# No libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll to ship or to
# find at run time: everything links in.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)

# wine-run.sh lives with the other Wine scripts in scripts/windows, beside
# this folder (which holds CMake files only).
get_filename_component(_cfgcodec_wine_run "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_cfgcodec_wine_run};--wineprefix=${CFGCODEC_WINEPREFIX}")
