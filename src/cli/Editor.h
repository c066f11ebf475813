// What edit asks of the system: which editor the user chose and how its
// command splits, running the editor with Ctrl-C left to it, and a few file
// questions (the private temporary file the text is edited in is the platform
// layer's CreatePrivateFile). One source per
// system (EditorPosix.cpp, EditorWin.cpp); Edit.cpp holds the steps between.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cfgcodec {

// The editor the environment names: $VISUAL, else $EDITOR (an empty one counts
// as unset), else the system's own (vi; notepad on Windows).
struct EditorChoice {
  std::string variable;  // "VISUAL" or "EDITOR"; empty for the system's own
  std::string text;      // the command as the variable holds it (UTF-8)
};
EditorChoice ChooseEditor();

// An editor command ready to run with one more argument, the file.
struct EditorCommand {
  std::string program;  // the program as messages name it
  // POSIX: the program and its arguments, split as a shell splits words.
  std::vector<std::string> words;
  // Windows: the start of the command line, as the user wrote it.
  std::string commandLine;
};

// The command in `text`, or nullopt with `problem` telling why it cannot be
// one (an unterminated quote, no program at all).
//
// POSIX: words are separated by blanks; single quotes keep everything up to
// the next one; double quotes keep everything but \\ \" \$ \` (the backslash
// escapes those) and end at the next unescaped quote; a backslash outside
// quotes keeps the next character. Nothing is expanded: no variables, no
// globs, no commands, no ~. Windows: the text is the start of the command
// line; the program is its first word, quoted or not, as CreateProcess reads it.
std::optional<EditorCommand> ParseEditorCommand(const std::string& text, std::string& problem);

struct EditorOutcome {
  enum class Kind {
    NotStarted,  // the program could not be run; `error` is the system's code
    Exited,      // it ended with `status`
    Signalled,   // POSIX: a signal ended it; `status` is the signal
    Unknown,     // it ran, but how it ended could not be learned (`error`)
  };
  Kind kind = Kind::NotStarted;
  int error = 0;
  std::uint32_t status = 0;
  bool succeeded() const { return kind == Kind::Exited && status == 0; }
};

// Runs the editor on `file` (passed as its own argument, never through a
// shell) and waits for it to end. Meanwhile Ctrl-C (SIGINT, SIGQUIT; console
// control events on Windows) reaches the editor but does not end this
// process; the editor starts with them at their defaults.
EditorOutcome RunEditor(const EditorCommand& command, const std::string& file);

// Where a program's standard output goes: this process's, or nowhere (for
// a program asked only for its exit status, such as `git config --get`).
enum class ProgramOutput { Inherited, Discarded };

// Runs `words` (a program, found along the PATH as the editor is, then at
// least one argument, each passed as it is, never through a shell) and waits
// for it to end, as RunEditor does: git-setup's `git config`.
EditorOutcome RunProgram(const std::vector<std::string>& words,
                         ProgramOutput output = ProgramOutput::Inherited);

// Whether a read failed because nothing stands at the path (the file, or a
// folder on its way, is missing).
bool IsMissingFileError(int error);


}  // namespace cfgcodec
