// --files-from: the names of a batch's files read from a file or from
// standard input, one a line or, with -0, each ended by a NUL byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

// Splits a list arriving in pieces into its names: separated by NUL bytes
// when `nulSeparated`, else by line ends (a CR before one is dropped, so
// lists written on Windows read the same). Empty names are skipped; the last
// may lack its separator. A name longer than `longest` bytes is refused
// without being held: the splitting stops there and takesNoMore() is set.
class FileListSplitter {
 public:
  FileListSplitter(bool nulSeparated, std::size_t longest) : nulSeparated_(nulSeparated), longest_(longest) {}

  void Feed(std::string_view piece);
  // The end of the list: a last name without its separator is taken now.
  void Finish();

  const std::vector<std::string>& names() const { return names_; }
  std::vector<std::string> TakeNames() { return std::move(names_); }
  // Which entry was too long (lines or NUL-ended names, counted from 1, empty
  // ones too); nullopt while none is.
  std::optional<std::uint64_t> overlongEntry() const { return overlong_; }

 private:
  void EndName();

  bool nulSeparated_;
  std::size_t longest_;
  std::vector<std::string> names_;
  std::string name_;  // the name being read
  std::uint64_t entries_ = 0;  // entries ended so far
  std::optional<std::uint64_t> overlong_;
};

// Reads the list at `source` ("-": `standardInput`) into `names`, in pieces:
// memory holds the names, never more than the system's longest path of one
// line. On failure (the list unreadable, a name longer than the longest path)
// returns the reason, for a line "cfgcodec: SOURCE: REASON".
std::optional<std::string> ReadFileList(const std::string& source, bool nulSeparated, Stream standardInput,
                                        std::vector<std::string>& names);

}  // namespace cfgcodec
