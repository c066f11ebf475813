// File locks and identities on POSIX: flock, which binds the open file rather
// than the process (so two descriptors of one process exclude each other
// too, as two workers of a batch must), and fstat's device, inode, size and
// change time.
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "cfgcodec/platform/FileLocks.h"
#include "cfgcodec/platform/FileLocksPosix.h"

namespace cfgcodec::platform {

FileIdentity IdentityFromStat(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

bool LocksUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

namespace {

bool Lock(int fd, int operation) {
  for (;;) {
    if (::flock(fd, operation) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool LockExclusive(int fd) { return Lock(fd, LOCK_EX); }

bool LockShared(int fd) { return Lock(fd, LOCK_SH); }

LockAttempt TryLockExclusive(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockAttempt::Taken;
    if (errno == EWOULDBLOCK) return LockAttempt::HeldElsewhere;
    if (errno != EINTR) return LockAttempt::Failed;
  }
}

bool IdentityOf(int fd, FileIdentity& identity) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  identity = IdentityFromStat(st);
  return true;
}

bool IdentityAt(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  identity = IdentityFromStat(st);
  return true;
}

}  // namespace cfgcodec::platform
