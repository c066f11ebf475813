// `git merge-file -p` on three texts, for holding the line merge against it:
// the texts written to a scratch folder, git started with its words as a
// list and no configuration but the repository-free defaults, its output
// read back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "TempDir.h"

struct GitMergeFileResult {
  bool clean;        // exit status 0; otherwise it counted conflicts
  std::string text;  // what it printed
};

// Nothing when git cannot be started, or it declines the texts (binary ones).
std::optional<GitMergeFileResult> GitMergeFile(const TempDir& dir, std::string_view base, std::string_view ours,
                                               std::string_view theirs);

// Whether `git` can be started at all.
bool GitCanRun();
