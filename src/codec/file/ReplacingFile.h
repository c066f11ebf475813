// Safe replacement of an output file. The new content goes to a temporary
// file first; only Commit() puts it in place, and a failure before that leaves
// whatever stood at the target untouched and removes the temporary file.
//
// An output somebody named is replaced the way a careful editor saves:
//  - only when the caller could have opened it for writing;
//  - a symbolic link to a regular file (or to nothing yet) is followed, and
//    the file it names is replaced, only where it cannot be a trap: the link
//    is the caller's or root's, or it names an existing file of its own
//    owner's. Another user's link to nothing, or to a file that user does not
//    own, is refused: followed, it would let that user choose where the
//    caller writes (as root: anywhere). The kernel's protected_symlinks rule
//    for sticky, world-writable folders holds on top, and /proc's links,
//    which name open files rather than paths, are never followed. A link to
//    a device, FIFO or socket is refused like the thing it points to;
//  - by rename when the new file can carry everything the old one had (owner,
//    group, mode, extended attributes and ACLs, being its only link): then the
//    target holds the old or the complete new content, whatever happens;
//  - otherwise in place: the complete new content stands ready, its space
//    reserved, before the first byte of the existing file changes. A kill
//    during that copy can leave the file part-written; its identity is kept.
//
// Writers of one file take turns: a named output that exists is locked (the
// file itself, see platform/FileLocks.h) while it is replaced, so a rename
// over a file someone else is rewriting waits for them, and the lock is taken
// again on whatever a rename by someone else put at the name meanwhile. A new
// output is linked under its name directly and takes no lock: the link fails
// if a file appeared there meanwhile. An in-place commit holds the lock for
// the whole rewrite, and so also waits for, and keeps out, the readers that
// hold it shared (OpenCodecInputToRewrite in StreamCodec.h): none of them
// sees the file half-rewritten. A read-modify-write (set, edit, an
// in-place encode) says what it read with Expect(); the commit then checks,
// under the lock, that the target is still exactly that file and otherwise
// changes nothing and reports targetChanged(), so that no change made in
// between is overwritten unseen. (On Windows, where ReplaceFileW needs the
// target closed, the lock is a mutex named after the target's path, held
// from that check to the end of the replacement: platform/FileLocksWin.h.)
//
// A private copy (the accessor's decoded file) is owner-only, never follows a
// link and replaces whatever stands at its name.
//
// A durable output is on the disk when Commit() returns: the new file is
// flushed before the rename and its folder after it (an in-place commit
// flushes the rewritten file). A private copy is never flushed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cfgcodec/file/ConfigCodec.h"
#include "FileIo.h"

namespace cfgcodec {

// How Commit() puts the new content in place.
enum class ReplaceStrategy {
  Rename,   // a new file renamed over the target (or created under its name)
  InPlace,  // the existing file rewritten through its own descriptor
};

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();  // removes the temporary file unless committed

  // Prepares the replacement of `target`. False with error() set when the
  // target cannot be written or created, its name is too long or empty, or
  // something other than a regular file stands there (targetNotRegular() then
  // tells which). Everything knowable before the content is written is
  // checked here.
  // A named output that does not exist yet is created with `newFileMode`'s
  // permission bits less the umask (POSIX): callers pass their input's, so
  // that the output shows no more than the input did.
  bool Open(const char* target, OutputRole role = OutputRole::NamedOutput,
            Durability durability = Durability::Durable,
            unsigned newFileMode = kDefaultNewFileMode);

  // The commit replaces the target only if it is still what `seen` says.
  // Called after Open (which resets it) and before the commit.
  void Expect(const TargetExpectation& seen) { expected_ = seen; }
  // Expect() for an output written over its own input, the file open at
  // `inputFd` (an in-place encode, `-o` naming the input): the target must
  // still be as it was when its reading began. Nothing for any other output.
  // Called after Open and before the input is read.
  bool ExpectIfInput(int inputFd);

  bool Write(const void* data, std::size_t size);
  bool WriteAt(const void* data, std::size_t size, std::uint64_t offset);

  // Puts the new content in place (see above): FlushData(), Publish(), then
  // the folder flush.
  bool Commit();

  // Commit() in steps, for many outputs committed together. FlushData() makes
  // the new content durable before it has a name (nothing for an in-place
  // commit, which flushes the file it rewrites, or without durability);
  // Publish() puts it in place; folderToFlush() is then the folder to flush,
  // or empty when none needs it.
  bool FlushData();
  bool Publish();
  // Starts writing the new content to the disk without waiting, so the
  // FlushData() of many files that follows finds most of the work done.
  void StartFlush();
  const std::string& folderToFlush() const { return folderToFlush_; }

  // Why a link at the target's name was not followed.
  enum class LinkRefusal { None, Dangling, Foreign, Magic };

  int error() const { return error_; }
  bool targetNotRegular() const { return targetNotRegular_; }
  // Windows: the target names a device (CON, NUL, COM1, ...), not a file.
  bool targetIsDevice() const { return targetIsDevice_; }
  // The commit failed because the target was no longer what Expect() said,
  // or because a file appeared at a new output's name: nothing was changed.
  bool targetChanged() const { return targetChanged_; }
  LinkRefusal linkRefusal() const { return linkRefusal_; }
  ReplaceStrategy strategy() const { return strategy_; }
  // The file that is replaced: the target, or what a link there names (on
  // Windows: its full path, in UTF-8).
  const std::string& resolvedTarget() const { return target_; }

 private:
  bool Fail();             // failure with LastSystemError()'s value
  bool Refuse(int error);  // failure with a chosen error
  bool PrepareOverExisting(const std::string& folder);
  bool Finish();  // gives the temporary file its final mode (POSIX)
  bool CreateTemporary(const std::string& folder);  // one that can be named at commit
  bool LockTarget();  // the lock of the file now at the name (POSIX)
  bool AsExpected();  // the target is what Expect() said
  bool CommitByRename();
  bool ReplaceTarget(const std::wstring& to, const std::wstring& from);  // Windows
  bool CommitNew();  // links the new file under the name nobody used yet (POSIX)
  bool CommitInPlace();
  void Discard();
  void Reset(const char* target, OutputRole role, Durability durability);  // the state Open starts from

  std::string target_;
  std::string tempPath_;  // empty while the temporary file has no name
  int tempSlot_ = -1;     // where the named temporary file is registered for signals
  FileHandle handle_;     // the temporary file
  FileHandle existing_;   // the existing target, held for an in-place commit
  std::string folderToFlush_;
  unsigned finalMode_ = 0600;
  unsigned newFileMode_ = 0600;  // a new file's mode before the umask
  bool modeGiven_ = false;       // the file was made with its final mode (POSIX)
  bool flush_ = true;
  bool named_ = true;  // a named output, not a private copy
  bool finished_ = false;  // the mode given and the data flushed
  ReplaceStrategy strategy_ = ReplaceStrategy::Rename;
  bool targetNotRegular_ = false;
  bool targetChanged_ = false;
  bool targetIsDevice_ = false;
  bool newTarget_ = false;  // nothing stood at the name at Open
  std::optional<TargetExpectation> expected_;
  std::optional<platform::FileIdentity> existingAtOpen_;  // the target Open found (POSIX)
  LinkRefusal linkRefusal_ = LinkRefusal::None;
  int error_ = 0;
};

}  // namespace cfgcodec
