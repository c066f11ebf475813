// The batch's lines on standard error (see BatchReporter.h): whole lines from
// any worker, and the progress line wiped before each of them.
#include "BatchReporter.h"

#include <cstdio>

namespace cfgcodec {

// Line takes mutex_ itself, so it runs before the lock here; another worker's line may come
// between the print and the count.
void Reporter::Failure(const CliFailure& failure) {
  Line(failure);
  std::lock_guard lock(mutex_);
  failed_ = true;
  ++failures_;
  // Called with mutex_ held, so listener calls come one at a time, and a listener must not call
  // back into the reporter.
  if (listener_) listener_(failure, true);
}

// Counts as skipped and leaves failed_ alone, so a note does not change the exit status.
void Reporter::Note(const CliFailure& why) {
  Line(why);
  std::lock_guard lock(mutex_);
  ++skipped_;
  if (listener_) listener_(why, false);
}

void Reporter::Written(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  ++written_;
  bytes_ += bytes;
}

void Reporter::LeftAlone() {
  std::lock_guard lock(mutex_);
  ++skipped_;
}

void Reporter::Summary(double seconds) {
  std::lock_guard lock(mutex_);
  WipeProgress();
  char line[160];
  std::snprintf(line, sizeof line, "%s: %zu files done, %zu skipped, %zu failed, %llu bytes in %.2f s\n",
                kProgramName, written_, skipped_, failures_, static_cast<unsigned long long>(bytes_), seconds);
  err_ << line << std::flush;
}

void Reporter::Progress(const std::string& text) {
  std::lock_guard lock(mutex_);
  std::string line = "\r" + text;
  // Spaces cover the tail of a longer earlier text: after 20 characters, a text of 15 gets 5.
  if (text.size() < shown_) line.append(shown_ - text.size(), ' ');
  err_ << line << std::flush;
  shown_ = text.size();
}

void Reporter::EndProgress() {
  std::lock_guard lock(mutex_);
  WipeProgress();
  err_.flush();
}

bool Reporter::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void Reporter::Line(const CliFailure& line) {
  std::lock_guard lock(mutex_);
  WipeProgress();
  ReportFailure(err_, line);
  err_.flush();
}

// The caller holds mutex_. With shown_ at 0 nothing is written, so output without progress gets no
// stray carriage returns.
void Reporter::WipeProgress() {
  if (shown_ == 0) return;
  err_ << '\r' << std::string(shown_, ' ') << '\r';
  shown_ = 0;
}

}  // namespace cfgcodec
