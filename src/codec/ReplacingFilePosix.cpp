// ReplacingFile on POSIX. The new content goes to an unnamed file in the
// target's folder (O_TMPFILE), so a process killed part-way leaves nothing
// behind; at commit it gets a random name and is renamed over the target.
// Where the folder's filesystem has no unnamed files, an exclusively created
// named one takes its place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NameTooLong(const std::string& folder, const std::string& name) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return name.size() > static_cast<std::size_t>(limit > 0 ? limit : NAME_MAX);
}

class NameSource {
 public:
  NameSource() {
    std::random_device seed;
    random_.seed((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  }
  // A name no other writer picks: random, and only ever created exclusively,
  // so a clash is retried instead of shared. It does not grow with the
  // target's name, so even a target with the longest allowed name gets one.
  std::string Next(const std::string& folder) {
    char name[40];
    std::snprintf(name, sizeof name, "/.cfgcodec-%016llx.tmp",
                  static_cast<unsigned long long>(random_()));
    return folder + name;
  }

 private:
  std::mt19937_64 random_;
};

constexpr int kNameAttempts = 64;

// Gives the unnamed file behind `fd` a name. The privileged form needs no
// /proc; the /proc form works for every user.
bool LinkUnnamed(int fd, const std::string& path) {
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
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

bool ReplacingFile::Refuse(int error) {
  error_ = error;
  Discard();
  return false;
}

bool ReplacingFile::Open(const char* target) {
  Discard();
  target_ = target;
  error_ = 0;
  hasKeepMode_ = false;
  targetNotRegular_ = false;

  struct stat st {};
  if (::lstat(target, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Refuse(EISDIR);
    // A device, FIFO or socket is not a file to replace: renaming over
    // /dev/null, say, would put a plain file in its place.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      targetNotRegular_ = true;
      return Refuse(EINVAL);
    }
    if (S_ISREG(st.st_mode)) {
      keepMode_ = static_cast<unsigned>(st.st_mode & 07777);
      hasKeepMode_ = true;
    }
  }

  const std::string folder = FolderOf(target_);
  // Refused now rather than at the rename, after the whole file was written.
  if (target_.size() >= PATH_MAX || NameTooLong(folder, NameOf(target_)))
    return Refuse(ENAMETOOLONG);

  // 0666 lets the umask decide, as for any newly created file. An unnamed file
  // is only worth making when it can be named at commit, which takes /proc.
  if (::access("/proc/self/fd", X_OK) == 0) {
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
      handle_ = FileHandle(unnamed);
      return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Fail();
  }

  NameSource names;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = names.Next(folder);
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
  if (!handle_.valid()) return Refuse(EBADF);
  return WriteFully(handle_.get(), data, size) || Fail();
}

bool ReplacingFile::WriteAt(const void* data, std::size_t size, std::uint64_t offset) {
  if (!handle_.valid()) return Refuse(EBADF);
  return WriteFullyAt(handle_.get(), data, size, offset) || Fail();
}

bool ReplacingFile::GiveName() {
  NameSource names;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = names.Next(FolderOf(target_));
    if (LinkUnnamed(handle_.get(), candidate)) {
      tempPath_ = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool ReplacingFile::Commit() {
  if (!handle_.valid()) return Refuse(EBADF);
  if (hasKeepMode_ && ::fchmod(handle_.get(), static_cast<mode_t>(keepMode_)) != 0) return Fail();
  if (tempPath_.empty() && !GiveName()) return Fail();
  if (!handle_.close()) return Fail();
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) return Fail();
  tempPath_.clear();
  return true;
}
