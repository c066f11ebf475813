// Narrow paths (UTF-8 on Windows, bytes elsewhere) as std::filesystem paths
// and back, for the code that walks folders with the standard library. One
// source per system (FilesystemPathsPosix.cpp, FilesystemPathsWin.cpp).
#pragma once

#include <filesystem>
#include <string>

namespace cfgcodec::platform {

std::filesystem::path PathFromNarrow(const std::string& path);
std::string NarrowFromPath(const std::filesystem::path& path);

}  // namespace cfgcodec::platform
