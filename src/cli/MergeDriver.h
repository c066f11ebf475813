// The merge-driver subcommand: git's three versions of a file, encoded or
// plain, merged by setting in memory, the result written over the current
// version in its own form.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

struct MergeRequest {
  std::string base;     // %O: the common ancestor's version
  std::string current;  // %A: ours, replaced by the result
  std::string other;    // %B: theirs
  std::optional<std::string> markerSize;  // %L, digits only
  std::optional<std::string> path;        // %P: the name in the repository, for messages
  std::optional<std::string> labels[3];   // %S %X %Y: current, base, other
  // Whether conflicts show the base too (diff3); asked only when there are
  // conflicts, since finding out may mean starting git.
  std::function<bool()> keepBase;
  std::uint32_t key = 0;
  Durability durability = Durability::Durable;
};

// The optional arguments after %O %A %B: [%L] [%P] [%S %X %Y], where %L is
// the one made of digits only. False with `problem` when they fit no form.
bool ReadMergeOptions(const std::vector<std::string>& rest, MergeRequest& request, std::string& problem);

// 0: merged cleanly; 1: merged with conflicts, marked in the text written; 2:
// nothing merged (a version unreadable or damaged, memory run out), and the current version stays as it was.
int RunMergeDriver(const MergeRequest& request, std::ostream& err);

}  // namespace cfgcodec
