// What a batch writes on standard error: one line per failing file, a note per
// file left out on purpose, and on a terminal the progress line, all sharing
// the one stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>

#include "Messages.h"

namespace cfgcodec {

// Failure lines and the progress line share standard error: each line is
// written whole, and the progress line is wiped before another line.
class Reporter {
 public:
  explicit Reporter(std::ostream& err) : err_(err) {}

  void Failure(const CliFailure& failure);

  // A line about something left out on purpose: the run still succeeds.
  void Note(const CliFailure& why);

  // Also told each failure and note, after its line: check --json gives
  // each a record of its own.
  using Listener = std::function<void(const CliFailure& line, bool failure)>;
  void Listen(Listener listener) { listener_ = std::move(listener); }

  void Progress(const std::string& text);
  void EndProgress();

  bool failed() const;

  // Totals for --summary: a file written (its input's bytes) and one left
  // alone by --skip-plain or --skip-encoded. Failures and notes count
  // themselves.
  void Written(std::uint64_t bytes);
  void LeftAlone();
  // "cfgcodec: N files done, N skipped, N failed, N bytes in S.SS s".
  void Summary(double seconds);

 private:
  void Line(const CliFailure& line);
  void WipeProgress();

  std::ostream& err_;
  Listener listener_;
  mutable std::mutex mutex_;
  std::size_t shown_ = 0;
  bool failed_ = false;
  std::size_t written_ = 0, skipped_ = 0, failures_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace cfgcodec
