// The batch's lines on standard error (see BatchReporter.h): whole lines from
// any worker, and the progress line wiped before each of them.
#include "BatchReporter.h"

namespace cfgcodec {

void Reporter::Failure(const CliFailure& failure) {
  Line(failure);
  std::lock_guard lock(mutex_);
  failed_ = true;
}

void Reporter::Note(const CliFailure& why) { Line(why); }

void Reporter::Progress(const std::string& text) {
  std::lock_guard lock(mutex_);
  std::string line = "\r" + text;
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

void Reporter::WipeProgress() {
  if (shown_ == 0) return;
  err_ << '\r' << std::string(shown_, ' ') << '\r';
  shown_ = 0;
}

}  // namespace cfgcodec
