// What a batch needs to know from the system: how many files it may hold open
// and how a narrow path (UTF-8 on Windows, bytes elsewhere) becomes a
// std::filesystem path and back. One source per system (BatchSystemPosix.cpp,
// BatchSystemWin.cpp), chosen by CMake.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace cfgcodec {

// How many descriptors this process may have open at once (the soft limit of
// `ulimit -n` on POSIX, the C runtime's limit on Windows).
std::size_t OpenFileLimit();

std::filesystem::path PathFromNarrow(const std::string& path);
std::string NarrowFromPath(const std::filesystem::path& path);

}  // namespace cfgcodec
