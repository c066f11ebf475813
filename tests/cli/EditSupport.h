// What the tests of cfgcodec edit share on every system: the fake editor
// (FakeEditor.cpp) and a command naming it in the system's quoting, a scratch
// scene (FILE, the temporary folder cfgcodec is told to use, a working
// folder), and what the fake editor recorded of its run. What differs between
// the systems is in EditSupportPosix.cpp and EditSupportWin.cpp.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "TempDir.h"

// The fake editor program.
std::string FakeEditorPath();

// A VISUAL or EDITOR value that the system splits back into `program` and
// `args`: POSIX shell quoting, or a Windows command line.
std::string EditorCommandText(const std::string& program, const std::vector<std::string>& args = {});

// What the fake editor was given, from its record file.
struct EditorRecord {
  bool present = false;           // false: the editor never ran
  std::vector<std::string> args;  // its arguments but the last, the file
  std::string file;
  std::map<std::string, std::string> values;  // mode, sigint, sigquit (POSIX)
  std::string content;                        // the file's text as it came to the editor
};

class EditScene {
 public:
  explicit EditScene(const std::string& fileName = "device.cfg");

  // The environment of a run whose VISUAL is the fake editor acting as
  // `action` and recording to `record`, EDITOR empty, and the temporary
  // folder `temporary`; `extra` is laid over it.
  std::map<std::string, std::string> Environment(const std::string& action,
                                                 const std::map<std::string, std::string>& extra = {}) const;
  // cfgcodec edit [options] FILE in the working folder.
  RunResult Edit(const std::string& action, const std::map<std::string, std::string>& extra = {},
                 const std::vector<std::string>& options = {}) const;

  EditorRecord Record() const;
  // What is left in the temporary folder.
  std::vector<std::string> Left() const { return FolderEntries(temporary); }

  TempDir dir;
  std::string file;       // FILE
  std::string temporary;  // TMPDIR (TMP and TEMP on Windows); its name has a space
  std::string work;       // the working folder
  std::string record;     // where the fake editor records its run
};

// The file name of a program called `stem` on this system: "stem.exe" on
// Windows.
std::string ProgramFileName(const std::string& stem);

// Makes the fake editor the system's own (vi; notepad.exe on Windows) where
// the system looks first for a bare name: in the folder `tools`, put on the
// search path in `env`, or on Windows in the scene's working folder.
void InstallAsSystemEditor(const std::filesystem::path& tools, const EditScene& scene,
                           std::map<std::string, std::string>& env);

// Whether the tests may give files names outside ASCII.
extern const bool kNonAsciiFileNames;

// The path a message names after "Your edit is kept in "; empty when none.
std::string KeptPath(const std::string& err);

// A file's bytes as text.
std::string TextOf(const std::string& path);
