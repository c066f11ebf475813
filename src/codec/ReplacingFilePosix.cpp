// ReplacingFile on POSIX: an exclusively created temporary file in the
// target's folder, renamed over the target once it is complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "ReplacingFile.h"

namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A name that no other writer picks: random, and created with O_EXCL so a
// clash is retried instead of shared. The name does not grow with the
// target's, so even a target with the longest allowed name gets one.
std::string TemporaryName(const std::string& folder, std::mt19937_64& random) {
  char name[40];
  std::snprintf(name, sizeof name, "/.cfgcodec-%016llx.tmp",
                static_cast<unsigned long long>(random()));
  return folder + name;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Discard() {
  handle_.close();
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

bool ReplacingFile::Fail() {
  error_ = errno != 0 ? errno : EIO;
  Discard();
  return false;
}

bool ReplacingFile::Open(const char* target) {
  Discard();
  target_ = target;
  error_ = 0;
  hasKeepMode_ = false;

  struct stat st {};
  if (::lstat(target, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error_ = EISDIR;
      return false;
    }
    if (S_ISREG(st.st_mode)) {
      keepMode_ = static_cast<unsigned>(st.st_mode & 07777);
      hasKeepMode_ = true;
    }
  }

  const std::string folder = FolderOf(target_);
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string candidate = TemporaryName(folder, random);
    // 0666 lets the umask decide, as for any newly created file.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          0666);
    if (fd >= 0) {
      handle_ = FileHandle(fd);
      tempPath_ = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return Fail();
  }
  return Fail();
}

bool ReplacingFile::Write(const void* data, std::size_t size) {
  if (!handle_.valid()) {
    errno = EBADF;
    return Fail();
  }
  return WriteFully(handle_.get(), data, size) || Fail();
}

bool ReplacingFile::WriteAt(const void* data, std::size_t size, std::uint64_t offset) {
  if (!handle_.valid()) {
    errno = EBADF;
    return Fail();
  }
  return WriteFullyAt(handle_.get(), data, size, offset) || Fail();
}

bool ReplacingFile::Commit() {
  if (!handle_.valid()) {
    errno = EBADF;
    return Fail();
  }
  if (hasKeepMode_ && ::fchmod(handle_.get(), static_cast<mode_t>(keepMode_)) != 0) return Fail();
  if (!handle_.close()) return Fail();
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) return Fail();
  tempPath_.clear();
  return true;
}
