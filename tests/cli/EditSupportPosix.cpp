// The edit tests on POSIX: the fake editor where the build put it, commands
// in the shell's quoting, and the system's own editor found along $PATH.
#include <filesystem>

#include "EditSupport.h"

const bool kNonAsciiFileNames = true;

std::string FakeEditorPath() { return CFGCODEC_FAKE_EDITOR; }

std::string EditorCommandText(const std::string& program, const std::vector<std::string>& args) {
  auto quoted = [](const std::string& word) {
    std::string text = "'";
    for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
  };
  std::string text = quoted(program);
  // Appended in two steps: GCC 12 at -O3 takes `" " + quoted(arg)` for an
  // overlapping copy and warns (-Wrestrict), a false positive.
  for (const std::string& arg : args) {
    text += ' ';
    text += quoted(arg);
  }
  return text;
}

std::string ProgramFileName(const std::string& stem) { return stem; }

void InstallAsSystemEditor(const std::filesystem::path& tools, const EditScene&,
                           std::map<std::string, std::string>& env) {
  // A bare name is looked for on the search path.
  std::filesystem::copy_file(FakeEditorPath(), tools / "vi");
  env["PATH"] = tools.string();
}
