// The random names of temporary files, the same on every system.
#include <cstdio>
#include <mutex>
#include <utility>

#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/TemporaryFiles.h"

namespace cfgcodec::platform {

namespace {

struct TemporaryFolderChoice {
  std::mutex mutex;
  std::string folder;  // empty: the system's default
};

TemporaryFolderChoice& Choice() {
  static TemporaryFolderChoice choice;
  return choice;
}

}  // namespace

void UseTemporaryFolder(std::string folder) {
  TemporaryFolderChoice& choice = Choice();
  const std::lock_guard lock(choice.mutex);
  choice.folder = std::move(folder);
}

std::optional<std::string> ChosenTemporaryFolder() {
  TemporaryFolderChoice& choice = Choice();
  const std::lock_guard lock(choice.mutex);
  if (choice.folder.empty()) return std::nullopt;
  return choice.folder;
}

// Makes random names for temporary files and recognises those of the fixed pattern. Nothing here
// checks whether a name is taken, so the caller has to create the file exclusively and try again
// on a clash.
TemporaryNames::TemporaryNames() {
  std::random_device seed;
  random_.seed((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
}

std::string TemporaryNames::Next(std::string_view folder) {
  char name[40];
  std::snprintf(name, sizeof name, ".cfgcodec-%016llx.tmp", static_cast<unsigned long long>(random_()));
  return JoinPath(folder, name);
}

// Has to stay in step with the format in Next(folder): 10 + 16 + 4 = 30 characters, with lowercase
// hex digits.
bool IsTemporaryName(std::string_view name) {
  constexpr std::string_view kPrefix = ".cfgcodec-", kSuffix = ".tmp";
  constexpr std::size_t kDigits = 16;
  if (name.size() != kPrefix.size() + kDigits + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix))
    return false;
  for (const char c : name.substr(kPrefix.size(), kDigits))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::optional<std::string> FreshTemporaryNames::Next() {
  if (tried_ == kTemporaryNameAttempts) return std::nullopt;
  ++tried_;
  return patterned_ ? names_.Next(folder_, prefix_, suffix_) : names_.Next(folder_);
}

std::string TemporaryNames::Next(std::string_view folder, std::string_view prefix, std::string_view suffix) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Both bounds are inclusive and sizeof counts the terminating null: 63 - 2 = 61, the index of
  // '9'.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name(prefix);
  for (int i = 0; i < 6; ++i) name += kLetters[pick(random_)];
  name += suffix;
  return JoinPath(folder, name);
}

}  // namespace cfgcodec::platform
