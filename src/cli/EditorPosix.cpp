// POSIX side of edit: $VISUAL and $EDITOR split as a shell splits words (and
// nothing more), and the editor looked up along $PATH and started with
// posix_spawn while this process ignores Ctrl-C.
#include "Editor.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "SpawnPosix.h"
#include "cfgcodec/platform/Paths.h"

extern char** environ;

namespace cfgcodec {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Inside double quotes a backslash escapes only these; before anything else it
// is an ordinary character.
bool EscapedInDoubleQuotes(char c) { return c == '\\' || c == '"' || c == '$' || c == '`' || c == '\n'; }

// The signals a terminal sends to its foreground group and that are the
// editor's to act on while it runs.
constexpr std::array<int, 2> kKeyboardSignals{SIGINT, SIGQUIT};

// Ignores the keyboard's signals while it lives, and lets SIGCHLD be
// delivered so the editor's status can be waited for even when this process
// was started with it ignored; restores all three as they were.
class EditorSignals {
 public:
  EditorSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < kKeyboardSignals.size(); ++i)
      saved_[i] = ::sigaction(kKeyboardSignals[i], &ignore, &previous_[i]) == 0;
    struct sigaction deliver {};
    deliver.sa_handler = SIG_DFL;
    ::sigemptyset(&deliver.sa_mask);
    savedChild_ = ::sigaction(SIGCHLD, &deliver, &previousChild_) == 0;
  }
  ~EditorSignals() {
    if (savedChild_) ::sigaction(SIGCHLD, &previousChild_, nullptr);
    for (std::size_t i = 0; i < kKeyboardSignals.size(); ++i)
      if (saved_[i]) ::sigaction(kKeyboardSignals[i], &previous_[i], nullptr);
  }
  EditorSignals(const EditorSignals&) = delete;
  EditorSignals& operator=(const EditorSignals&) = delete;

 private:
  std::array<struct sigaction, kKeyboardSignals.size()> previous_{};
  std::array<bool, kKeyboardSignals.size()> saved_{};
  struct sigaction previousChild_ {};
  bool savedChild_ = false;
};

// The file execvp would run for `program`: the program itself when it names a
// folder, else the first of that name along $PATH (unset: the system's
// default path; an empty entry: the working folder). It must be a regular
// file we may execute. Looked up here because posix_spawn, in some
// implementations and under valgrind, reports a program it could not run only
// as the child's exit status 127, which an editor may exit with too.
std::optional<std::string> FindProgram(const std::string& program, int& error) {
  // Along the path, a file we may not run is the better reason than the
  // folders that have none, as with execvp.
  bool searching = false;
  auto runnable = [&error, &searching](const std::string& candidate) {
    struct stat st {};
    if (::stat(candidate.c_str(), &st) != 0) {
      if (!searching) error = errno;
      return false;
    }
    if (!S_ISREG(st.st_mode) || ::access(candidate.c_str(), X_OK) != 0) {
      error = EACCES;
      return false;
    }
    return true;
  };
  error = ENOENT;
  if (program.empty()) return std::nullopt;
  if (!platform::FolderPart(program).empty()) {
    if (runnable(program)) return program;
    return std::nullopt;
  }
  searching = true;
  const std::string search = ProgramSearchPath();
  for (std::size_t start = 0;;) {
    const std::size_t colon = search.find(':', start);
    const std::string folder = search.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    const std::string candidate = platform::JoinPath(folder.empty() ? "." : folder, program);
    if (runnable(candidate)) return candidate;
    if (colon == std::string::npos) return std::nullopt;
    start = colon + 1;
  }
}

}  // namespace

EditorChoice ChooseEditor() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return {variable, value};
  }
  return {"", "vi"};
}

std::optional<EditorCommand> ParseEditorCommand(const std::string& text, std::string& problem) {
  enum class Quote { None, Single, Double };
  Quote quote = Quote::None;
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;  // a word has begun, even if it may stay empty ('')
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hasNext = i + 1 < text.size();
    if (quote == Quote::Single) {
      if (c == '\'')
        quote = Quote::None;
      else
        word += c;
    } else if (quote == Quote::Double) {
      if (c == '"') {
        quote = Quote::None;
      } else if (c == '\\' && hasNext && EscapedInDoubleQuotes(text[i + 1])) {
        // A backslash and a line end vanish together, as a line continuation.
        if (text[++i] != '\n') word += text[i];
      } else {
        word += c;
      }
    } else if (IsBlank(c)) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else if (c == '\\' && hasNext && text[i + 1] == '\n') {
      ++i;
    } else {
      inWord = true;
      if (c == '\'')
        quote = Quote::Single;
      else if (c == '"')
        quote = Quote::Double;
      else if (c == '\\' && hasNext)
        word += text[++i];
      else
        word += c;  // a backslash at the very end stays, as sh -c keeps it
    }
  }
  if (quote != Quote::None) {
    problem = quote == Quote::Single ? "the editor command has a ' without its closing '"
                                     : "the editor command has a \" without its closing \"";
    return std::nullopt;
  }
  if (inWord) words.push_back(std::move(word));
  if (words.empty()) {
    problem = "the editor command names no program";
    return std::nullopt;
  }
  EditorCommand command;
  command.program = words.front();
  command.words = std::move(words);
  return command;
}

namespace {

EditorOutcome Spawn(std::vector<std::string> argv, ProgramOutput output) {
  int error = 0;
  const std::optional<std::string> program = FindProgram(argv.front(), error);
  if (!program) return {EditorOutcome::Kind::NotStarted, error, 0};
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  // The editor gets the keyboard's signals at their defaults, whatever this
  // process does with them meanwhile; so do the signals main() ignores for
  // its own writes, which an exec would otherwise pass on as ignored.
  SpawnAttributes attributes;
  if (!attributes.ok()) return {EditorOutcome::Kind::NotStarted, ENOMEM, 0};
  sigset_t defaults;
  ::sigemptyset(&defaults);
  for (const int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ}) ::sigaddset(&defaults, signal);
  ::posix_spawnattr_setsigdefault(attributes.get(), &defaults);
  ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGDEF);
  SpawnFileActions actions;
  if (!actions.ok()) return {EditorOutcome::Kind::NotStarted, ENOMEM, 0};
  if (output == ProgramOutput::Discarded) {
    if (const int added = ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        added != 0)
      return {EditorOutcome::Kind::NotStarted, added, 0};
  }

  // Ignored before the editor exists, so a Ctrl-C typed as it starts cannot
  // end this process and leave the editor without anyone waiting for it.
  const EditorSignals signals;
  pid_t pid = 0;
  const int started =
      ::posix_spawn(&pid, program->c_str(), actions.get(), attributes.get(), pointers.data(), environ);
  if (started != 0) return {EditorOutcome::Kind::NotStarted, started, 0};
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {EditorOutcome::Kind::Unknown, errno, 0};
  }
  if (WIFSIGNALED(status))
    return {EditorOutcome::Kind::Signalled, 0, static_cast<std::uint32_t>(WTERMSIG(status))};
  return {EditorOutcome::Kind::Exited, 0, static_cast<std::uint32_t>(WEXITSTATUS(status))};
}

}  // namespace

EditorOutcome RunEditor(const EditorCommand& command, const std::string& file) {
  std::vector<std::string> argv = command.words;
  argv.push_back(file);
  return Spawn(std::move(argv), ProgramOutput::Inherited);
}

EditorOutcome RunProgram(const std::vector<std::string>& words, ProgramOutput output) {
  return Spawn(words, output);
}

bool IsMissingFileError(int error) { return error == ENOENT; }


}  // namespace cfgcodec
