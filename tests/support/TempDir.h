// Test helpers: a scratch folder removed afterwards, and whole-file read and write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Names in the folder, sorted; shows leftovers such as temporary files.
  std::vector<std::string> entries() const;
  // Files here that are not regular files: a FIFO, and (where the system lets
  // us make one) a private copy of /dev/null, so that a test of a refusal
  // cannot replace the real one. On Windows: device names in this folder.
  std::vector<std::string> makeSpecialFiles() const;

 private:
  std::filesystem::path path_;
};

// Names in `folder`, sorted; empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);
// "[a][b]": a folder listing for failure messages.
std::string EntriesText(const std::vector<std::string>& names);

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes RandomBytes(std::size_t size, std::uint32_t seed);
Bytes ToBytes(const std::string& text);
