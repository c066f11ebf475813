// What the portable tests need from the system, with one source per system
// (TempDirPosix.cpp, TempDirWin.cpp): error codes as LastSystemError() gives
// them, the environment, pipes between threads.
#pragma once

#include <filesystem>
#include <string>

// The system error of a path whose folder does not exist, and of a name past
// the system's limit.
extern const int kMissingFolderError;
extern const int kNameTooLongError;

// Whether temporary files have no name while open (POSIX O_TMPFILE or an
// unlinked file); on Windows they keep a name until their last handle closes.
extern const bool kTemporaryFilesAreUnnamed;

// The variable that names the folder for temporary files.
extern const char kTemporaryFolderVariable[];

// Whether a variable can be set to the empty string (Windows removes it).
extern const bool kEnvironmentHoldsEmptyValues;

void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

// A pipe as two descriptors of FileIo.h: fds[0] reads, fds[1] writes. A write
// to a pipe whose reader is gone fails instead of ending the process.
void MakePipe(int fds[2]);
void CloseDescriptor(int fd);

// An existing file opened for reading and writing, shared with every other
// opener, as a descriptor of FileIo.h; -1 when it cannot be opened.
int OpenExistingFile(const std::filesystem::path& path);

// `path` in the form the system's file functions take at any length: itself
// on POSIX, with the \\?\ prefix on Windows, where std::filesystem fails on
// paths past 260 characters otherwise.
std::filesystem::path LongPath(const std::filesystem::path& path);

// Sets a variable for the life of the object and restores it afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string saved_;
  bool wasSet_ = false;
};
