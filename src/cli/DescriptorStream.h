// A buffered std::ostream over a file descriptor (on Windows, the C runtime's)
// that keeps the system's reason when a write fails. The command line writes
// check's verdicts, help and version through it, so a verdict that never
// arrived (a full disk, a closed descriptor) can be reported with its reason:
// through std::cout the reason would live only in errno, overwritten long
// before anyone asks.
#pragma once

#include <array>
#include <ostream>
#include <streambuf>

namespace cfgcodec {

class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd);
  // The error code of the first write that failed, as LastSystemError() gave
  // it, 0 while none has. After a
  // failure the buffer takes no more text, so the stream stays failed.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();

  int fd_;
  int error_ = 0;
  std::array<char, 8192> buffer_{};
};

class DescriptorStream : public std::ostream {
 public:
  explicit DescriptorStream(int fd);
  // Writes what is left; a failure here has no one left to tell.
  ~DescriptorStream() override;
  DescriptorStream(const DescriptorStream&) = delete;
  DescriptorStream& operator=(const DescriptorStream&) = delete;

 private:
  DescriptorBuffer buffer_;
};

// Why writing to `stream` failed, as an error code: the DescriptorBuffer's
// error where the stream writes through one, else 0 (reason unknown).
int StreamWriteError(const std::ostream& stream);

}  // namespace cfgcodec
