// The files of a batch's plan, kept in little memory: a million files of a
// few folders take little more than their names. Each file's folder part is
// kept once for the files listed after one another in that folder, its name
// in blocks of names; the names it is opened by and written to are put
// together again when a file is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cfgcodec {

inline constexpr std::uint32_t kOwnKey = ~std::uint32_t{0};  // a named file: resolved itself

// One file of the plan, as it is done.
struct Job {
  std::string input;
  std::string output;
  std::uint32_t root;   // the walked folder it lies in, or kOwnKey
  std::uint32_t relAt;  // where its path below that folder (or its name) starts in `input`
  bool link = false;    // a link read with --follow-links: the file it names is its input
};

class JobList {
 public:
  // The outputs go under `outputDir` (with each file's path below its walked
  // folder, or its name), or replace the inputs without it.
  explicit JobList(std::optional<std::string> outputDir) : outputDir_(std::move(outputDir)) {}

  // A file read as `input`, whose relative path starts at `relAt` in it.
  void Add(std::string_view input, std::uint32_t relAt, std::uint32_t root, bool link);

  std::size_t size() const { return files_.size(); }
  Job operator[](std::size_t i) const;

 private:
  // Files listed one after another under one folder part share it.
  struct Folder {
    std::string_view prefix;  // the input's name up to the file's own name
    std::uint32_t relAt;
    std::uint32_t root;
  };
  struct File {
    const char* name;
    std::uint32_t size;
    std::uint32_t folderAndLink;  // the folder's index, shifted left, and 1 for a link
  };

  std::string_view Keep(std::string_view text);

  std::optional<std::string> outputDir_;
  std::vector<std::unique_ptr<char[]>> blocks_;  // the names; a block never moves
  std::size_t blockUsed_ = 0, blockSize_ = 0;
  std::vector<Folder> folders_;
  std::deque<File> files_;  // grows block by block, never copied whole
};

}  // namespace cfgcodec
