// The file layer's opens on POSIX (FileIo.h) and the prefix read of a named
// file.
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string_view>
#include <utility>

#include "cfgcodec/file/ConfigCodec.h"
#include "FileIo.h"
#include "cfgcodec/file/Operations.h"
#include "cfgcodec/platform/FileLocks.h"
#include "cfgcodec/platform/Paths.h"

namespace cfgcodec {

namespace {

// Opening never blocks: a FIFO without a writer is refused rather than waited on.
constexpr int kInputFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// /proc and /sys: their files' measured size is not their content's.
bool IsKernelFileSystem(const struct statfs& fs) {
  return fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC;
}

// The checks every input gets once it is open, however it was found: a
// regular file whose size is its content's. `knownDevice`, when given, is a
// device known to hold no kernel file system.
OpenInputResult AcceptInput(FileHandle handle, InputFile& file, const std::uint64_t* knownDevice = nullptr) {
  struct stat st {};
  if (::fstat(handle.get(), &st) != 0) return OpenInputResult::Unreadable;
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return OpenInputResult::NotRegularFile;
  // A file on the device of a walked folder known to be no kernel file
  // system is not asked again.
  if (knownDevice == nullptr || static_cast<std::uint64_t>(st.st_dev) != *knownDevice) {
    struct statfs fs {};
    if (::fstatfs(handle.get(), &fs) == 0 && IsKernelFileSystem(fs)) return OpenInputResult::SizeUnknown;
  }
  // O_NONBLOCK stays: a regular file's reads ignore it (mandatory locks, the
  // one exception, are gone from Linux), and clearing it cost two calls a file.
  file.handle = std::move(handle);
  file.size = static_cast<std::uint64_t>(st.st_size);
  file.permissions = static_cast<unsigned>(st.st_mode & 0777);
  return OpenInputResult::Ok;
}

// What an open that failed with `error` means for an input: a socket cannot
// be opened at all (ENXIO), yet it is still not a regular file. `where`
// tells, without opening it, what stands there.
template <typename StatWhere>
OpenInputResult RefusedInput(int error, StatWhere where) {
  struct stat st {};
  const bool socket = error == ENXIO && where(st) && S_ISSOCK(st.st_mode);
  errno = error;
  return socket ? OpenInputResult::NotRegularFile : OpenInputResult::Unreadable;
}

}  // namespace

OpenInputResult OpenInputFile(const char* path, InputFile& file) {
  FileHandle handle(::open(path, kInputFlags));
  if (!handle.valid())
    return RefusedInput(errno, [path](struct stat& st) { return ::stat(path, &st) == 0; });
  return AcceptInput(std::move(handle), file);
}

OpenInputResult OpenInputFileToRewrite(const char* path, InputFile& file) {
  const OpenInputResult opened = OpenInputFile(path, file);
  if (opened != OpenInputResult::Ok) return opened;
  // A file with other hard links is rewritten in place, under the lock held
  // exclusively: read meanwhile, it would be part one version, part another.
  if (!platform::LockShared(file.handle.get())) {
    const int error = errno;
    if (!platform::LocksUnsupported(error)) {
      file.handle.close();
      errno = error;
      return OpenInputResult::Unreadable;
    }
  }
  return OpenInputResult::Ok;
}

bool InputRoot::Open(const std::string& path) {
  path_ = path;
  device_.reset();
  folder_ = FileHandle(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder_.valid()) return false;
  struct stat st {};
  struct statfs fs {};
  if (::fstat(folder_.get(), &st) == 0 && ::fstatfs(folder_.get(), &fs) == 0 && !IsKernelFileSystem(fs))
    device_ = static_cast<std::uint64_t>(st.st_dev);
  return true;
}

namespace {

// openat2 came with Linux 5.6 and glibc 2.36 has no wrapper for it. Once the
// kernel said it has none, it is not asked again.
std::atomic<bool> openat2Missing{false};

// `relative` opened below the folder `root` with `flags`, through no symbolic
// link at all (ELOOP when one stands on the way). -1 with ENOSYS where there
// is no openat2, EPERM where a sandbox's filter refuses it.
int OpenBeneath(int root, const char* relative, int flags) {
  if (openat2Missing.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
  struct open_how how {};
  how.flags = static_cast<unsigned>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  // EAGAIN: a rename elsewhere raced the lookup of a ".." part (walked paths
  // hold none, so this is a safeguard); the lookup may simply be repeated.
  for (int attempt = 0;; ++attempt) {
    const long fd = ::syscall(SYS_openat2, root, relative, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == EINTR || (errno == EAGAIN && attempt < 8)) continue;
    if (errno == ENOSYS) openat2Missing.store(true, std::memory_order_relaxed);
    return -1;
  }
}

bool IsLinkAt(int folder, const std::string& name) {
  struct stat st {};
  return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The same without openat2: one folder at a time, none of them a link, from
// `root` down; the last part opened with `flags`. -1 with errno, ELOOP for a
// link among the folders (or at the end, when `flags` hold O_NOFOLLOW).
int OpenPartByPart(int root, std::string_view relative, int flags) {
  FileHandle folder;  // the folder reached so far; `root` itself at first
  int at = root;
  for (std::string_view name; platform::SplitFirstFolder(relative, name);) {
    const std::string part(name);
    if (part.empty() || part == ".") continue;
    if (part == "..") {  // as RESOLVE_BENEATH would refuse it
      errno = EXDEV;
      return -1;
    }
    FileHandle next(::openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      // A link opened without being followed is not a folder: ENOTDIR.
      if (errno == ENOTDIR && IsLinkAt(at, part)) errno = ELOOP;
      return -1;
    }
    folder = std::move(next);
    at = folder.get();
  }
  return ::openat(at, std::string(relative).c_str(), flags);
}

// `relative` below `root` through folders that are not links, its last part
// followed when it is one. -1 with errno; `folderIsLink` tells when a folder
// on the way is a link.
int OpenFollowingLast(int root, std::string_view relative, bool& folderIsLink) {
  const std::string_view name = platform::NamePart(relative);
  if (name.size() == relative.size()) return ::openat(root, std::string(relative).c_str(), kInputFlags);
  const std::string folderPart(platform::ParentFolder(relative));
  FileHandle folder(OpenBeneath(root, folderPart.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // Part by part, "/." makes the last folder one that is checked on the way.
  if (!folder.valid() && (errno == ENOSYS || errno == EPERM))
    folder = FileHandle(OpenPartByPart(root, platform::JoinPath(folderPart, "."), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    folderIsLink = errno == ELOOP;
    return -1;
  }
  return ::openat(folder.get(), std::string(name).c_str(), kInputFlags);
}

}  // namespace

OpenInputResult OpenInputFileBeneath(const InputRoot& root, const char* relative, bool followLast,
                                     InputFile& file) {
  // Most files are no link, and one openat2 opens them; only a refusal is
  // looked at again, for a link at the end that the caller lets through.
  int fd = OpenBeneath(root.fd(), relative, kInputFlags);
  if (fd < 0 && (errno == ENOSYS || errno == EPERM))
    fd = OpenPartByPart(root.fd(), relative, kInputFlags | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) {
    if (!followLast) return OpenInputResult::SymbolicLink;
    bool folderIsLink = false;
    fd = OpenFollowingLast(root.fd(), relative, folderIsLink);
    if (folderIsLink) return OpenInputResult::SymbolicLink;
  }
  FileHandle handle(fd);
  if (!handle.valid())
    return RefusedInput(errno, [&](struct stat& st) {
      return ::fstatat(root.fd(), relative, &st, followLast ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    });
  return AcceptInput(std::move(handle), file, root.device() ? &*root.device() : nullptr);
}

std::int64_t ReadFilePrefix(const char* path, std::uint8_t* buffer, std::size_t size) {
  // Non-blocking, so a FIFO without a writer reads as empty instead of hanging.
  FileHandle file(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) return -1;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(file.get(), buffer + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // end of file, no data waiting, or a read error: what arrived counts
  }
  return static_cast<std::int64_t>(done);
}

bool ParentFolderExists(const std::string& path) {
  const std::string folder(platform::ParentFolder(path));
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace cfgcodec
