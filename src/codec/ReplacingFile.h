// Safe replacement of an output file. The new content goes to a fresh
// temporary file beside the target; only Commit() puts it in the target's
// place, in one rename. Until then, and after any failure, whatever stood at
// the target is untouched and the temporary file is removed. Where the system
// allows, the temporary file has no name until Commit(), so not even a killed
// process leaves one behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "FileIo.h"

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();  // removes the temporary file unless committed

  // Creates the temporary file for `target`. False with error() set when the
  // target's folder cannot take a new file, the target's name is too long, or
  // something other than a regular file or a symbolic link stands at the
  // target (targetNotRegular() then tells which).
  bool Open(const char* target);

  bool Write(const void* data, std::size_t size);
  bool WriteAt(const void* data, std::size_t size, std::uint64_t offset);

  // Gives the new file the target's permission bits (when a regular file stood
  // there), closes it and renames it over the target. A symbolic link at the
  // target is replaced, not followed.
  bool Commit();

  int error() const { return error_; }
  bool targetNotRegular() const { return targetNotRegular_; }

 private:
  bool Fail();                // failure with errno's value
  bool Refuse(int error);     // failure with a chosen error
  bool GiveName();            // links an unnamed temporary file under a random name
  void Discard();

  std::string target_;
  std::string tempPath_;
  FileHandle handle_;
  unsigned keepMode_ = 0;
  bool hasKeepMode_ = false;
  bool targetNotRegular_ = false;
  int error_ = 0;
};
