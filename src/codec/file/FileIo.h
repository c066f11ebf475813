// The file layer's own rules for opening files: its inputs (regular files
// only, measured, opened without blocking) and the folders a walk reads below,
// over the platform's descriptors (platform/Files.h).
// Every function reports failure through its result and the system error code,
// which LastSystemError() reads: errno on POSIX, GetLastError() on Windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cfgcodec/platform/Files.h"
#include "cfgcodec/platform/SystemError.h"

namespace cfgcodec {

// The file layer is written over the platform's descriptors and names them
// as its own.
using platform::FileHandle;
using platform::FlushFile;
using platform::FlushFolderEntries;
using platform::IsRegularFile;
using platform::LastSystemError;
using platform::ReadFully;
using platform::ReadOnce;
using platform::SeekFile;
using platform::SystemErrorText;
using platform::TemporaryFolder;
using platform::WriteFully;
using platform::WriteFullyAt;

// The permission bits a new file gets when nothing decides otherwise; the
// umask is taken off them as the system would.
inline constexpr unsigned kDefaultNewFileMode = 0666;

struct InputFile {
  FileHandle handle;
  std::uint64_t size = 0;
  // Its read, write and execute bits (no set-ID or sticky bits): a new output
  // made from it shows no more than it did. kDefaultNewFileMode on Windows,
  // whose files carry ACLs instead.
  unsigned permissions = kDefaultNewFileMode;
};

enum class OpenInputResult { Ok, Unreadable, NotRegularFile, SizeUnknown, SymbolicLink, DeviceName };

// Opens a regular file for reading and measures it. Opening never blocks, so a
// FIFO without a writer is refused instead of waited on; devices, FIFOs and
// directories are refused as not regular files, and files of the kernel's
// /proc and /sys, whose measured size is not their content's, as SizeUnknown.
// On Unreadable, LastSystemError() tells why. On Windows, device names (CON,
// NUL, COM1, ... in any folder, with any extension) are not regular files.
OpenInputResult OpenInputFile(const char* path, InputFile& file);

// OpenInputFile for a file the caller will write back (set, unset, edit, the
// merge driver): the read never meets the file in the middle of a rewrite by
// another writer of ours. On POSIX the file's lock is taken shared and held
// while the file stays open (a file with other hard links is rewritten in
// place under it); on Windows the open waits for the writers' lock
// (platform/FileLocksWin.h), which a replacement holds from its look at the
// target to its end, and gives it up at once: a replaced file is a new one,
// and the handle keeps the old.
OpenInputResult OpenInputFileToRewrite(const char* path, InputFile& file);

// A folder the user named for a walk, held open: the files found below it are
// opened from it (OpenInputFileBeneath), so that whatever someone puts in the
// place of the folders between after the walk cannot lead elsewhere. On
// Windows its name and final path are kept, and what is opened below it is
// checked against that path.
class InputRoot {
 public:
  // Opens the folder at `path`, following links: the user named it. False
  // with LastSystemError() when it cannot be opened or is not a folder.
  bool Open(const std::string& path);
  const std::string& path() const { return path_; }
  int fd() const { return folder_.get(); }
  // The folder's device when it is known to hold no kernel file system
  // (/proc, /sys): files found below it on the same device need no look of
  // their own. POSIX; nothing on Windows.
  const std::optional<std::uint64_t>& device() const { return device_; }
  // Windows: the folder's final path, links and junctions resolved, which
  // the final path of every file opened beneath it must extend by exactly
  // its relative name; empty on POSIX, and where the system cannot say.
  const std::wstring& finalPath() const { return finalPath_; }

 private:
  FileHandle folder_;
  std::string path_;
  std::optional<std::uint64_t> device_;
  std::wstring finalPath_;
};

// OpenInputFile for the file at `relative` (joined by the system's path
// rule, no "." or ".." parts) below `root`, reached through no symbolic
// link: a link among its folders, or at its end unless `followLast`, gives
// SymbolicLink and is not opened. Its files were found by a walk, and a link
// there may have been planted by whoever can write in the tree, to make the
// caller (as root: any file) read what it names. On Windows a link (or
// junction) at the end is refused before it is opened, and one among the
// folders once the file is open: its final path is not the root's with
// `relative` after it.
OpenInputResult OpenInputFileBeneath(const InputRoot& root, const char* relative, bool followLast,
                                     InputFile& file);

}  // namespace cfgcodec
