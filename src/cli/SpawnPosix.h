#pragma once

// The POSIX spawn objects the command line starts programs with (an editor,
// git), and where it looks for them.

#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace cfgcodec {

// posix_spawnattr_t, destroyed with its owner.
class SpawnAttributes {
 public:
  SpawnAttributes() : ok_(::posix_spawnattr_init(&attributes_) == 0) {}
  ~SpawnAttributes() {
    if (ok_) ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  bool ok() const { return ok_; }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
  bool ok_;
};

// posix_spawn_file_actions_t, destroyed with its owner.
class SpawnFileActions {
 public:
  SpawnFileActions() : ok_(::posix_spawn_file_actions_init(&actions_) == 0) {}
  ~SpawnFileActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_;
};

// The folders a program named without one is looked for in, as execvp
// would: $PATH, or the system's default path when it is unset.
inline std::string ProgramSearchPath() {
  if (const char* path = std::getenv("PATH")) return path;
  std::string search(::confstr(_CS_PATH, nullptr, 0), '\0');
  ::confstr(_CS_PATH, search.data(), search.size());
  if (!search.empty()) search.pop_back();  // the terminating NUL confstr counts
  return search;
}

}  // namespace cfgcodec
