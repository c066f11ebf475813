// Running out of memory while one file is worked on ends that file's work,
// not the program: one line, "cfgcodec: FILE: not enough memory", status 1
// (2 for diff and merge-driver, whose 1 is an answer), and the other files of
// the call are still done. By the time the line is
// written the failed work's memory is freed and any replacement it prepared
// is discarded (a ReplacingFile removes its uncommitted temporary file), so
// the file stays as it was.
#pragma once

#include <new>
#include <ostream>
#include <string>

#include "ExitStatus.h"
#include "Messages.h"

namespace cfgcodec {

inline constexpr char kNotEnoughMemory[] = "not enough memory";

// `work()`'s exit status, or `outOfMemory` with the line above about
// `subject` (a display name, read when the allocation failed) when an
// allocation in it failed.
template <typename Work>
int WithinMemory(std::ostream& err, const std::string& subject, Work&& work, int outOfMemory = kExitFailure) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    ReportFailure(err, {subject, kNotEnoughMemory});
    return outOfMemory;
  }
}

}  // namespace cfgcodec
