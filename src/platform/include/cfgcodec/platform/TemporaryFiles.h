// Temporary files: the random names ours carry, unnamed files that leave
// nothing behind however the process ends, and private files of their owner's
// alone. What only POSIX has (unnamed files named later, named ones removed
// when a signal ends the process) is in TemporaryFilesPosix.h. One source per
// system (TemporaryFilesPosix.cpp, TemporaryFilesWin.cpp); the names are
// made in TemporaryFiles.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "cfgcodec/platform/Files.h"

namespace cfgcodec::platform {

// How many fresh names a temporary file is tried under before giving up.
inline constexpr int kTemporaryNameAttempts = 64;

// Random names for temporary files, from a generator seeded once from the
// system's random source.
class TemporaryNames {
 public:
  TemporaryNames();
  // ".cfgcodec-<16 hex digits>.tmp" in `folder`. A name no other writer
  // picks: random, and only ever created exclusively, so a clash is retried
  // instead of shared. It does not grow with the target's name, so even a
  // target with the longest allowed name gets one.
  std::string Next(std::string_view folder);
  // "<prefix>XXXXXX<suffix>" in `folder`, six random letters or digits.
  std::string Next(std::string_view folder, std::string_view prefix, std::string_view suffix);

 private:
  std::mt19937_64 random_;
};

// The folder UseTemporaryFolder chose, or nullopt for the system's default
// (TemporaryFolder() of Files.h gives either).
std::optional<std::string> ChosenTemporaryFolder();

// For a program, never a library's host: from now on SIGINT, SIGTERM and
// SIGHUP remove the named temporary files in use before they end the process
// (POSIX; nothing on Windows, which has no such signals). A signal the program
// ignores or handles itself stays that way.
void CleanUpTemporaryFilesOnSignals();

// The names one temporary file is tried under, as many as
// kTemporaryNameAttempts: each caller tries the next while the last one was
// taken, and gives up when there is none.
class FreshTemporaryNames {
 public:
  // Names as TemporaryNames::Next(folder) gives them.
  explicit FreshTemporaryNames(std::string_view folder) : folder_(folder) {}
  // Names as TemporaryNames::Next(folder, prefix, suffix) gives them.
  FreshTemporaryNames(std::string_view folder, std::string_view prefix, std::string_view suffix)
      : folder_(folder), prefix_(prefix), suffix_(suffix), patterned_(true) {}

  // The next name to try; nullopt once every try was made.
  std::optional<std::string> Next();

 private:
  TemporaryNames names_;
  std::string folder_, prefix_, suffix_;
  bool patterned_ = false;
  int tried_ = 0;
};

// Whether `name` (no folder) is one TemporaryNames::Next gives.
bool IsTemporaryName(std::string_view name);

// A new file for reading and writing in `folder`, readable by its owner only,
// that has no name: nothing is left of it however the process ends. Where the
// filesystem cannot make one, a named file is made and removed at once.
// Invalid with the error in LastSystemError() when the folder takes no file.
FileHandle OpenAnonymousFile(const std::string& folder);

// A new file of our own in `folder`, readable and writable by its owner only,
// created exclusively under a fresh name "<prefix>XXXXXX<suffix>" (six random
// letters or digits), holding `content`. Its path on success; nullopt with the
// system's error code in `error` otherwise, and nothing left behind.
std::optional<std::string> CreatePrivateFile(const std::string& folder, const std::string& prefix,
                                             const std::string& suffix, std::span<const std::uint8_t> content,
                                             int& error);

// Removes the file at `path`, one CreatePrivateFile made: false with the
// system's error code in `error` when it cannot.
bool RemovePrivateFile(const std::string& path, int& error);

}  // namespace cfgcodec::platform
