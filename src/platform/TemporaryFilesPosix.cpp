// Temporary files on POSIX: unnamed files (O_TMPFILE), owner-only named files
// in their place where a filesystem has none, mkostemps' private files, and
// the table of named temporary files that SIGINT, SIGTERM and SIGHUP remove
// (their handlers, which only programs install, are in CleanupSignalsPosix.cpp).
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <mutex>

#include "cfgcodec/platform/FileLocks.h"
#include "cfgcodec/platform/FileLocksPosix.h"
#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/SystemError.h"
#include "cfgcodec/platform/TemporaryFiles.h"
#include "cfgcodec/platform/TemporaryFilesPosix.h"
#include "ArmedTemporaryFiles.h"

namespace cfgcodec::platform {

FileHandle OpenAnonymousFile(const std::string& folder) {
  FileHandle unnamed(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (unnamed.valid()) return unnamed;
  std::string pattern = JoinPath(folder, ".cfgcodec-XXXXXX");
  FileHandle named(::mkostemp(pattern.data(), O_CLOEXEC));  // owner-only
  if (named.valid()) ::unlink(pattern.c_str());
  return named;
}

namespace {

// Whether /proc/self/fd can name this process's files: looked at once per
// process, and again in a forked child, which may live in other mounts.
std::atomic<int> g_procFiles{-1};  // -1 not known yet, else 0 or 1

bool ProcFilesNameable() {
  static std::once_flag once;
  std::call_once(once, [] { ::pthread_atfork(nullptr, nullptr, [] { g_procFiles.store(-1); }); });
  int known = g_procFiles.load(std::memory_order_relaxed);
  if (known < 0) {
    known = ::access("/proc/self/fd", X_OK) == 0 ? 1 : 0;
    g_procFiles.store(known, std::memory_order_relaxed);
  }
  return known == 1;
}

}  // namespace

// An unnamed file is only worth making when it can be named later, which
// takes /proc for an unprivileged process.
FileHandle OpenNameableUnnamedFile(const std::string& folder, unsigned mode) {
  if (!ProcFilesNameable()) {
    errno = EOPNOTSUPP;
    return FileHandle();
  }
  return FileHandle(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode)));
}

bool NoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The privileged form needs no /proc; the /proc form works for every user.
bool NameUnnamedFile(int fd, const std::string& path) {
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

void RemoveLeftoverTemporaryFiles(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  {
    const std::lock_guard<std::mutex> hold(mutex);
    if (!swept.insert(folder).second) return;
  }
  const FileHandle directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid()) return;
  // A second descriptor for the listing: closedir closes the one it reads.
  const int listed = ::dup(directory.get());
  if (listed < 0) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(listed), ::closedir);
  if (!entries) {
    ::close(listed);
    return;
  }
  const uid_t self = ::geteuid();
  while (const dirent* entry = ::readdir(entries.get())) {
    if (!IsTemporaryName(entry->d_name)) continue;
    struct stat seen {};
    if (::fstatat(directory.get(), entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) ||
        seen.st_uid != self)
      continue;
    const FileHandle file(::openat(directory.get(), entry->d_name,
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // Held: a live run's. Taken: nobody's; still the file at the name, it goes.
    if (!file.valid() || TryLockExclusive(file.get()) != LockAttempt::Taken) continue;
    FileIdentity held;
    struct stat now {};
    if (IdentityOf(file.get(), held) &&
        ::fstatat(directory.get(), entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.SameFile(IdentityFromStat(now)))
      ::unlinkat(directory.get(), entry->d_name, 0);
  }
}

std::optional<std::string> CreatePrivateFile(const std::string& folder, const std::string& prefix,
                                             const std::string& suffix, std::span<const std::uint8_t> content,
                                             int& error) {
  std::string pattern = JoinPath(folder, prefix + "XXXXXX" + suffix);
  FileHandle handle(::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC));
  if (!handle.valid()) {
    error = errno;
    return std::nullopt;
  }
  // mkostemps asks for 0600 but the umask may take more away; the owner must
  // keep both, and nobody else may have any.
  const bool written = ::fchmod(handle.get(), S_IRUSR | S_IWUSR) == 0 &&
                       WriteFully(handle.get(), content.data(), content.size()) && handle.close();
  if (!written) {
    error = LastSystemError();
    handle.close();
    ::unlink(pattern.c_str());
    return std::nullopt;
  }
  return pattern;
}

bool RemovePrivateFile(const std::string& path, int& error) {
  if (::unlink(path.c_str()) == 0) return true;
  error = errno;
  return false;
}

// ---------------------------------------------------------------------------
// Named temporary files are removed when SIGINT, SIGTERM or SIGHUP ends the
// process. The handler only walks a chain of fixed tables and calls unlink,
// both safe in a signal handler; a slot's path is written before it is armed.
// A batch may hold any number of named files at once: when every slot is
// taken, another table joins the end of the chain. Tables are never freed
// while the process runs, so the handler never meets a freed one.

namespace {

constexpr int kSlotsPerTable = 64;
constexpr int kSlotFree = 0, kSlotFilling = 1, kSlotArmed = 2;

struct SignalSlot {
  std::atomic<int> state{kSlotFree};
  char path[PATH_MAX];
};

struct SignalTable {
  SignalSlot slots[kSlotsPerTable];
  std::atomic<SignalTable*> next{nullptr};
};

// A lock could be held by the interrupted code; these atomics need none.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<SignalTable*>::is_always_lock_free);

SignalTable g_firstTable;

// The tables after the first, owned here; a deque never moves what it holds.
// Growing takes a lock, which only Register does, never the handler. At exit
// the chain is cut before the tables go.
class ExtraTables {
 public:
  SignalTable* Append(SignalTable& last) {
    const std::lock_guard<std::mutex> hold(mutex_);
    if (SignalTable* next = last.next.load(std::memory_order_acquire)) return next;
    SignalTable& added = tables_.emplace_back();
    last.next.store(&added, std::memory_order_release);
    return &added;
  }
  ~ExtraTables() { g_firstTable.next.store(nullptr, std::memory_order_release); }

 private:
  std::mutex mutex_;
  std::deque<SignalTable> tables_;
};
ExtraTables g_extraTables;

}  // namespace

void RemoveArmedTemporaryFiles() noexcept {
  for (SignalTable* table = &g_firstTable; table != nullptr; table = table->next.load(std::memory_order_acquire))
    for (SignalSlot& slot : table->slots)
      if (slot.state.load(std::memory_order_acquire) == kSlotArmed) ::unlink(slot.path);
}

int RegisterForCleanup(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  int first = 0;
  for (SignalTable* table = &g_firstTable;; first += kSlotsPerTable) {
    for (int i = 0; i < kSlotsPerTable; ++i) {
      SignalSlot& slot = table->slots[i];
      int expected = kSlotFree;
      if (!slot.state.compare_exchange_strong(expected, kSlotFilling)) continue;
      std::memcpy(slot.path, path.c_str(), path.size() + 1);
      slot.state.store(kSlotArmed, std::memory_order_release);
      return first + i;
    }
    SignalTable* next = table->next.load(std::memory_order_acquire);
    table = next != nullptr ? next : g_extraTables.Append(*table);
  }
}

void UnregisterFromCleanup(int& slot) {
  if (slot >= 0) {
    SignalTable* table = &g_firstTable;
    for (int i = slot / kSlotsPerTable; i > 0 && table != nullptr; --i)
      table = table->next.load(std::memory_order_acquire);
    if (table != nullptr) table->slots[slot % kSlotsPerTable].state.store(kSlotFree, std::memory_order_release);
  }
  slot = -1;
}

}  // namespace cfgcodec::platform
