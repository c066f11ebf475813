// Locks between writers of one file, and the identity that tells whether a
// file is still the one that was read. The lock is the file's own (flock on
// POSIX, LockFileEx on Windows): there is no lock file to leave behind, and a
// killed holder's lock ends with its process. It binds only those that ask
// for it, ours: writers take it exclusively, and a reader that will write the
// file back takes it shared, so that it never reads a file that a writer is
// rewriting in place. Other readers are never held up. One source per system
// (FileLocksPosix.cpp, FileLocksWin.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace cfgcodec::platform {

// Waits until this process holds the exclusive lock of the file open at `fd`,
// which closing that descriptor gives up. False with the error in
// LastSystemError().
bool LockExclusive(int fd);

// Waits until no exclusive holder is left and this process holds the lock of
// the file open at `fd` shared with other readers; closing that descriptor
// gives it up. False with the error in LastSystemError().
bool LockShared(int fd);

// Whether a lock that failed with `error` failed because the file system
// keeps no locks (some network and user-space ones): the writer then goes on
// without one, as writers did before there were locks.
bool LocksUnsupported(int error);

enum class LockAttempt { Taken, HeldElsewhere, Failed };
// Takes the lock only when nobody holds it.
LockAttempt TryLockExclusive(int fd);

// What changes whenever a file is replaced or written: which file it is, its
// size and the time of its last change (of content, links or attributes).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t changeTime = 0;  // nanoseconds, or the system's finest unit
  bool operator==(const FileIdentity&) const = default;
  // Whether both name the same file, whatever happened to its content.
  bool SameFile(const FileIdentity& other) const { return device == other.device && file == other.file; }
};

// The identity of the file open at `fd`. False with LastSystemError().
bool IdentityOf(int fd, FileIdentity& identity);

// The identity of what stands at `path`, not following a link there. False
// with LastSystemError() (a missing file among its causes).
bool IdentityAt(const std::string& path, FileIdentity& identity);

}  // namespace cfgcodec::platform
