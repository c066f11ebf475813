// ReplacingFile on POSIX. The new content goes to an unnamed file (O_TMPFILE)
// so a process killed part-way leaves nothing behind. A new output is linked
// under its name directly; a rename commit names it at random and renames it
// over the target in two back-to-back calls, holding the target's lock. Where
// a filesystem has no unnamed files, an owner-only named file takes its
// place, and SIGINT, SIGTERM and SIGHUP remove it before the process ends.
#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "ReplacingFile.h"
#include "cfgcodec/platform/FileLocks.h"
#include "cfgcodec/platform/FileLocksPosix.h"
#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/TemporaryFiles.h"
#include "cfgcodec/platform/TemporaryFilesPosix.h"

namespace cfgcodec {

namespace {

// The longest name every common file system takes (eCryptfs's 143 bytes
// being the shortest limit): shorter names need no question to the system.
constexpr std::size_t kNameAlwaysAllowed = 143;

// The file's lock, or none where its file system keeps none.
bool LockOrGoWithout(int fd) { return platform::LockExclusive(fd) || platform::LocksUnsupported(errno); }

bool NameTooLong(const std::string& folder, std::string_view name) {
  if (name.size() <= kNameAlwaysAllowed) return false;
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return name.size() > static_cast<std::size_t>(limit > 0 ? limit : NAME_MAX);
}

// The mode a new file made with `mode` in `folder` gets: less the process's
// umask, read from /proc where the system shows it. Elsewhere an empty probe
// file is made and asked, as the process's umask is never set to read it (a
// host's other threads create files meanwhile); owner bits alone when even
// that fails.
mode_t ModeOfNewFile(const std::string& folder, mode_t mode) {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr)
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return mode & ~static_cast<mode_t>(mask);
  }
  platform::TemporaryNames names;
  for (int attempt = 0; attempt < platform::kTemporaryNameAttempts; ++attempt) {
    const std::string probe = names.Next(folder);
    const FileHandle made(::open(probe.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!made.valid()) {
      if (errno == EEXIST) continue;
      break;
    }
    struct stat st {};
    const bool known = ::fstat(made.get(), &st) == 0;
    ::unlink(probe.c_str());
    if (known) return st.st_mode & 07777 & mode;
    break;
  }
  return mode & 0700;
}

// Follows symbolic links from `path` to the file they finally name, hop by
// hop, refusing each hop that could be a trap (see ReplacingFile.h):
//  - the kernel's protected_symlinks rule, applied whatever the system's own
//    setting: in a sticky, world-writable folder only a link of the caller's
//    or of the folder's owner is followed (EACCES);
//  - another user's link (neither the caller's nor root's) only when it names
//    an existing file of that user's own. A user may point their own links
//    at their own files; pointing one at nothing, or at somebody else's file,
//    is how a writer running with more rights is made to create or replace a
//    file the link's owner could not;
//  - /proc's links name open files, not paths: their text ("/x (deleted)",
//    "pipe:[12]") is no path to follow.
// Intermediate folders are left to the system.
// `found` is what the last hop found at the path (ENOENT in `found.error`
// for the file to be created), so that Open need not look again.
struct Found {
  struct stat st {};
  int error = 0;
};

bool ResolveLinks(std::string& path, int& error, ReplacingFile::LinkRefusal& refusal, Found& found) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat& link = found.st;
    found.error = 0;
    if (::lstat(path.c_str(), &link) != 0) {
      found.error = errno;
      if (errno == ENOENT) return true;  // the file to be created
      error = errno;
      return false;
    }
    if (!S_ISLNK(link.st_mode)) return true;
    const uid_t self = ::geteuid();
    const std::string folder(platform::ParentFolder(path));
    struct statfs system {};
    if (::statfs(folder.c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC) {
      refusal = ReplacingFile::LinkRefusal::Magic;
      error = ELOOP;
      return false;
    }
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) {
      error = errno;
      return false;
    }
    const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    if (shared && link.st_uid != self && link.st_uid != dir.st_uid) {
      error = EACCES;
      return false;
    }
    if (link.st_uid != self && link.st_uid != 0) {
      struct stat named {};
      if (::stat(path.c_str(), &named) != 0) {
        error = errno;
        if (errno == ENOENT) refusal = ReplacingFile::LinkRefusal::Dangling;
        return false;
      }
      if (named.st_uid != link.st_uid) {
        refusal = ReplacingFile::LinkRefusal::Foreign;
        error = EPERM;
        return false;
      }
    }
    std::vector<char> destination(PATH_MAX);
    const ssize_t length = ::readlink(path.c_str(), destination.data(), destination.size());
    if (length < 0 || static_cast<std::size_t>(length) >= destination.size()) {
      error = length < 0 ? errno : ENAMETOOLONG;
      return false;
    }
    const std::string next(destination.data(), static_cast<std::size_t>(length));
    path = platform::IsAbsolutePath(next) ? next : platform::JoinPath(folder, next);
    if (path.size() >= PATH_MAX) {
      error = ENAMETOOLONG;
      return false;
    }
  }
  error = ELOOP;
  return false;
}

// Whether the folder lets this process rename over `existing`: a sticky
// folder lets only the file's owner, the folder's owner and root do that.
bool FolderAllowsReplacing(const std::string& folder, const struct stat& existing) {
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) return false;
  const uid_t self = ::geteuid();
  return (dir.st_mode & S_ISVTX) == 0 || self == 0 || self == existing.st_uid ||
         self == dir.st_uid;
}

// The names of the extended attributes of `fd`; empty where it has none or
// the filesystem keeps none. False when they cannot be read.
bool AttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  ssize_t size = ::flistxattr(fd, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::vector<char> list(static_cast<std::size_t>(size) + 1);
  size = ::flistxattr(fd, list.data(), list.size());
  if (size < 0) return false;
  for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
    names.emplace_back(list.data() + at);
    at += names.back().size() + 1;
  }
  return true;
}

// Gives the new file `to` the owner, group, extended attributes and ACLs of
// `from` (ACLs are extended attributes here). False when any of it cannot be
// given; the caller then rewrites the existing file in place instead.
bool CarryOver(int from, const struct stat& old, int to) {
  if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      ::fchown(to, old.st_uid, old.st_gid) != 0)
    return false;
  std::vector<std::string> wanted, inherited;
  if (!AttributeNames(from, wanted) || !AttributeNames(to, inherited)) return false;
  // A default ACL of the folder may have given the new file one of its own.
  for (const std::string& name : inherited)
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
        ::fremovexattr(to, name.c_str()) != 0)
      return false;
  std::vector<char> value;
  for (const std::string& name : wanted) {
    const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size) + 1);
    const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
    if (got < 0 || ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0)
      return false;
  }
  return true;
}

}  // namespace

void ReplacingFile::Discard() {
  handle_.close();
  existing_.close();
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  platform::UnregisterFromCleanup(tempSlot_);
  tempPath_.clear();
}

bool ReplacingFile::Open(const char* target, OutputRole role, Durability durability,
                         unsigned newFileMode) {
  Reset(target, role, durability);

  if (target_.empty()) return Refuse(ENOENT);
  if (target_.size() >= PATH_MAX) return Refuse(ENAMETOOLONG);
  Found found;
  if (role == OutputRole::NamedOutput) {
    int error = 0;
    if (!ResolveLinks(target_, error, linkRefusal_, found)) return Refuse(error);
  } else if (::lstat(target_.c_str(), &found.st) != 0) {
    found.error = errno;
  }
  const std::string folder(platform::ParentFolder(target_));
  // Refused now rather than at the rename, after the whole file was written.
  if (NameTooLong(folder, platform::NamePart(target_))) return Refuse(ENAMETOOLONG);

  const struct stat& st = found.st;
  if (found.error != 0) {
    if (found.error != ENOENT) return Refuse(found.error);
    // Only permission bits: a set-ID or sticky bit of the input is not the
    // output's to inherit.
    newFileMode_ = role == OutputRole::PrivateCopy ? 0600u : newFileMode & 0777;
    finalMode_ = 0600;  // a private copy's; a new output's comes with its file
    newTarget_ = role == OutputRole::NamedOutput;
    return CreateTemporary(folder);
  }
  if (S_ISDIR(st.st_mode)) return Refuse(EISDIR);
  if (role == OutputRole::PrivateCopy) {
    // Whatever stands at a private copy's name is replaced, never followed or
    // reused: the copy is the owner's alone whatever was there.
    finalMode_ = 0600;
    if (!FolderAllowsReplacing(folder, st)) return Refuse(EACCES);
    return CreateTemporary(folder);
  }
  // A device, FIFO or socket is not a file to replace: renaming over
  // /dev/null, say, would put a plain file in its place.
  if (!S_ISREG(st.st_mode)) {
    targetNotRegular_ = true;
    return Refuse(EINVAL);
  }
  return PrepareOverExisting(folder);
}

bool ReplacingFile::PrepareOverExisting(const std::string& folder) {
  // A run killed between naming its new file and the rename left that file
  // here; the first replacement of this run in the folder removes it.
  platform::RemoveLeftoverTemporaryFiles(folder);
  // Only a file the caller could open for writing is replaced. The open is
  // the test (it knows ACLs, read-only mounts and immutable files) and, not
  // truncating, changes nothing; root passes it as it passes any open.
  existing_ = FileHandle(
      ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!existing_.valid()) return Fail();
  struct stat st {};
  if (::fstat(existing_.get(), &st) != 0) return Fail();
  if (!S_ISREG(st.st_mode)) {
    targetNotRegular_ = true;
    return Refuse(EINVAL);
  }
  finalMode_ = static_cast<unsigned>(st.st_mode & 07777);
  existingAtOpen_ = platform::IdentityFromStat(st);

  if (st.st_nlink == 1 && FolderAllowsReplacing(folder, st)) {
    FileHandle unnamed = platform::OpenNameableUnnamedFile(folder);
    // A folder that refuses new files leaves the in-place way; a full one
    // fails as it would for any new file.
    const bool refused = !unnamed.valid() && (errno == EACCES || errno == EPERM || errno == EROFS);
    if (!unnamed.valid() && !refused && !platform::NoUnnamedFiles(errno)) return Fail();
    if (!refused) {
      if (unnamed.valid()) {
        handle_ = std::move(unnamed);
        // Named at the commit: locked from now, so that no other run takes
        // it for a leftover while it has a name.
        if (!LockOrGoWithout(handle_.get())) return Fail();
      } else if (!CreateTemporary(folder)) {
        return false;
      }
      // The existing file stays open: the commit locks it.
      if (CarryOver(existing_.get(), st, handle_.get())) return true;
      // The new file cannot be what the old one was: start over in place.
      const std::string named = tempPath_;
      handle_.close();
      if (!named.empty()) ::unlink(named.c_str());
      platform::UnregisterFromCleanup(tempSlot_);
      tempPath_.clear();
    }
  }

  strategy_ = ReplaceStrategy::InPlace;
  // The content waits in a temporary file nobody else sees: in the target's
  // folder where it can go, else in the temporary folder.
  for (const std::string& place : {folder, TemporaryFolder()}) {
    handle_ = platform::OpenAnonymousFile(place);
    if (handle_.valid()) return true;
  }
  return Fail();
}

bool ReplacingFile::CreateTemporary(const std::string& folder) {
  // A new output's unnamed file is made with its final mode, which the
  // system takes the umask from, as for any new file: with no name, nobody
  // else can open it meanwhile.
  FileHandle unnamed = platform::OpenNameableUnnamedFile(folder, newTarget_ ? newFileMode_ : 0600u);
  if (unnamed.valid()) {
    modeGiven_ = newTarget_;
    handle_ = std::move(unnamed);
    // A new output is linked under its own name and never has another; any
    // other file is named at the commit and is locked for as long as it lives
    // (see RemoveLeftoverTemporaryFiles).
    return newTarget_ || LockOrGoWithout(handle_.get()) || Fail();
  }
  if (!platform::NoUnnamedFiles(errno)) return Fail();
  // A named file is owner-only while it is written: its final mode comes at
  // the commit, the umask taken off as the system would.
  if (newTarget_) finalMode_ = ModeOfNewFile(folder, newFileMode_);
  platform::FreshTemporaryNames names(folder);
  while (std::optional<std::string> name = names.Next()) {
    std::string candidate = std::move(*name);
    FileHandle file(::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.valid()) {
      if (errno != EEXIST) return Fail();
      continue;
    }
    // Between the open and the lock another run may have taken the file for
    // a leftover and removed it: then it is no longer at its name, and
    // another is made.
    platform::FileIdentity made, named;
    if (!LockOrGoWithout(file.get()) || !platform::IdentityOf(file.get(), made)) {
      const int error = errno;
      ::unlink(candidate.c_str());
      return Refuse(error);
    }
    if (!platform::IdentityAt(candidate, named) || !named.SameFile(made)) continue;
    handle_ = std::move(file);
    tempPath_ = std::move(candidate);
    tempSlot_ = platform::RegisterForCleanup(tempPath_);
    return true;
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

bool ReplacingFile::Commit() {
  if (!FlushData() || !Publish()) return false;
  if (!folderToFlush_.empty() && !FlushFolderEntries(folderToFlush_)) {
    // The new file is in place and complete; only its durability is unproven.
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool ReplacingFile::Finish() {
  if (finished_) return true;
  // Owner and attributes went over at Open; the mode comes last because a
  // change of owner may clear set-user-ID bits. fsync rather than fdatasync:
  // the mode and attributes must reach the disk with the data.
  if (!modeGiven_ && ::fchmod(handle_.get(), static_cast<mode_t>(finalMode_)) != 0) return Fail();
  if (flush_ && !FlushFile(handle_.get())) return Fail();
  finished_ = true;
  return true;
}

void ReplacingFile::StartFlush() {
  if (flush_ && strategy_ == ReplaceStrategy::Rename && handle_.valid())
    ::sync_file_range(handle_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: its failure changes nothing
}

bool ReplacingFile::FlushData() {
  if (!handle_.valid()) return Refuse(EBADF);
  // An in-place commit flushes the file it rewrites; this copy is discarded.
  return strategy_ == ReplaceStrategy::InPlace || Finish();
}

bool ReplacingFile::Publish() {
  if (!handle_.valid()) return Refuse(EBADF);
  return strategy_ == ReplaceStrategy::Rename ? CommitByRename() : CommitInPlace();
}

// How often the lock is taken again after someone else put another file at
// the target's name: each time, another writer finished meanwhile.
constexpr int kLockAttempts = 1000;

bool ReplacingFile::LockTarget() {
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    if (!existing_.valid()) {
      existing_ = FileHandle(
          ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
      // Nothing at the name any more: nobody to wait for.
      if (!existing_.valid()) return errno == ENOENT || Fail();
    }
    if (!LockOrGoWithout(existing_.get())) return Fail();
    platform::FileIdentity locked, named;
    if (!platform::IdentityOf(existing_.get(), locked)) return Fail();
    if (platform::IdentityAt(target_, named)) {
      if (named.SameFile(locked)) return true;
    } else if (errno != ENOENT) {
      return Fail();
    }
    // The holder put a new file at the name (or removed it): that one counts.
    existing_.close();
  }
  return Refuse(EAGAIN);
}

bool ReplacingFile::AsExpected() {
  if (!expected_) return true;
  platform::FileIdentity now;
  const bool present = existing_.valid();
  if (present && !platform::IdentityOf(existing_.get(), now)) return Fail();
  if (present == expected_->present && (!present || now == expected_->identity)) return true;
  targetChanged_ = true;
  return Refuse(EAGAIN);
}

bool ReplacingFile::ExpectIfInput(int inputFd) {
  if (!existingAtOpen_) return true;  // a new output is nobody's input
  platform::FileIdentity input;
  if (!platform::IdentityOf(inputFd, input)) return Fail();
  if (input.SameFile(*existingAtOpen_)) Expect({true, input});
  return true;
}

bool ReplacingFile::CommitNew() {
  if (!Finish()) return false;
  if (expected_ && expected_->present) {  // the file that was read is gone
    targetChanged_ = true;
    return Refuse(EAGAIN);
  }
  if (tempPath_.empty()) {
    // The finished file gets the output's name as its first: no temporary
    // name to leave behind, and nothing that appeared there is replaced.
    if (!platform::NameUnnamedFile(handle_.get(), target_)) {
      targetChanged_ = errno == EEXIST;
      return Fail();
    }
  } else {
    if (::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
      // A filesystem that cannot refuse the rename gets a plain one.
      if (errno != EINVAL || ::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        targetChanged_ = errno == EEXIST;
        return Fail();
      }
    }
    tempPath_.clear();
    platform::UnregisterFromCleanup(tempSlot_);
  }
  if (flush_) folderToFlush_ = platform::ParentFolder(target_);
  if (!handle_.close()) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool ReplacingFile::CommitByRename() {
  if (newTarget_) return CommitNew();
  if (!Finish()) return false;
  // A private copy takes no lock: nobody else writes it.
  if (named_ && (!LockTarget() || !AsExpected())) return false;
  if (tempPath_.empty()) {
    // An unnamed file gets its name only now, and the rename follows at once:
    // nothing but these two calls lies between them.
    platform::FreshTemporaryNames names(platform::ParentFolder(target_));
    std::string candidate;
    bool named = false;
    for (std::optional<std::string> name = names.Next(); name && !named; name = names.Next()) {
      candidate = std::move(*name);
      named = platform::NameUnnamedFile(handle_.get(), candidate);
      if (!named && errno != EEXIST) return Fail();
    }
    if (!named) return Fail();
    tempPath_ = std::move(candidate);
  }
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) return Fail();
  tempPath_.clear();
  platform::UnregisterFromCleanup(tempSlot_);
  existing_.close();  // the lock: the next writer finds the new file at the name
  if (flush_) folderToFlush_ = platform::ParentFolder(target_);
  if (!handle_.close()) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool ReplacingFile::CommitInPlace() {
  // Writers of one file take turns; one that renamed another file over the
  // name meanwhile leaves this one writing a file the name no longer shows.
  if (!LockOrGoWithout(existing_.get())) return Fail();
  platform::FileIdentity held, named;
  if (!platform::IdentityOf(existing_.get(), held)) return Fail();
  if (!platform::IdentityAt(target_, named) || !named.SameFile(held)) {
    targetChanged_ = true;
    return Refuse(EAGAIN);
  }
  if (!AsExpected()) return false;
  struct stat st {};
  if (::fstat(handle_.get(), &st) != 0) return Fail();
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const int out = existing_.get();
  // Space first, so a full disk fails before the existing file changes.
  if (size > 0 && ::fallocate(out, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS)
    return Fail();

  constexpr std::size_t kCopyChunk = 256 * 1024;
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kCopyChunk);
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, size - done));
    const ssize_t got = ::pread(handle_.get(), buffer.get(), want, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return Fail();
    }
    if (!WriteFullyAt(out, buffer.get(), static_cast<std::size_t>(got), done)) return Fail();
    done += static_cast<std::uint64_t>(got);
  }
  if (::ftruncate(out, static_cast<off_t>(size)) != 0 || (flush_ && !FlushFile(out))) return Fail();
  handle_.close();
  if (!existing_.close()) return Fail();
  return true;
}

}  // namespace cfgcodec
