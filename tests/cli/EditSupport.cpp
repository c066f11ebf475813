// The edit tests' scene and the fake editor's record, the same on every
// system; see EditSupport.h. The fake editor's path and command, and where the
// system's own editor is looked for, are per system (EditSupportPosix.cpp,
// EditSupportWin.cpp).
#include "EditSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

// A scene is a scratch folder in which a cfgcodec edit run is staged and then inspected. Edit
// starts the program with an environment that names the fake editor and the temporary folder; the
// fake editor leaves a record file, which Record parses once the run is over. The paths are built
// from dir, so dir has to stay declared ahead of them. FILE is only named here: a test that needs
// it must create it before calling Edit.
EditScene::EditScene(const std::string& fileName)
    : file(dir.file(fileName)),
      temporary(dir.file("tmp folder")),
      work(dir.file("work")),
      record(dir.file("record.txt")) {
  std::filesystem::create_directory(temporary);
  std::filesystem::create_directory(work);
}

std::map<std::string, std::string> EditScene::Environment(const std::string& action,
                                                          const std::map<std::string, std::string>& extra) const {
  std::map<std::string, std::string> env{
      {"VISUAL", EditorCommandText(FakeEditorPath())},
      {"EDITOR", ""},
      {"TMPDIR", temporary},
      {"TMP", temporary},
      {"TEMP", temporary},
      {"CFGCODEC_FAKE_EDITOR_ACTION", action},
      {"CFGCODEC_FAKE_EDITOR_RECORD", record},
  };
  // Assignment replaces a default of the same name, so an extra VISUAL of "" really empties it;
  // insert would keep the fake editor.
  for (const auto& [name, value] : extra) env[name] = value;
  return env;
}

RunResult EditScene::Edit(const std::string& action, const std::map<std::string, std::string>& extra,
                          const std::vector<std::string>& options) const {
  std::vector<std::string> args{"edit"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(file);
  RunOptions run;
  run.env = Environment(action, extra);
  run.workingFolder = work;
  return RunCfgcodec(args, run);
}

EditorRecord EditScene::Record() const {
  EditorRecord result;
  if (!std::filesystem::exists(record)) return result;
  result.present = true;
  const std::string text = TextOf(record);
  std::size_t start = 0;
  while (start < text.size()) {
    // Only the first colon separates, so a value may hold more of them: "arg:a:b" is the argument
    // "a:b".
    const std::size_t colon = text.find(':', start);
    if (colon == std::string::npos) throw std::runtime_error("bad record line in " + record);
    const std::string name = text.substr(start, colon - start);
    // The content takes the whole rest of the record, line breaks and colons included, so it has
    // to be the last entry.
    if (name == "content") {
      result.content = text.substr(colon + 1);
      break;
    }
    std::size_t end = text.find('\n', colon);
    if (end == std::string::npos) end = text.size();
    const std::string value = text.substr(colon + 1, end - colon - 1);
    if (name == "arg")
      result.args.push_back(value);
    else if (name == "file")
      result.file = value;
    else
      result.values[name] = value;
    start = end + 1;
  }
  return result;
}

std::string KeptPath(const std::string& err) {
  static constexpr char kMarker[] = "Your edit is kept in ";
  const std::size_t at = err.find(kMarker);
  if (at == std::string::npos) return {};
  const std::size_t start = at + sizeof kMarker - 1;
  // Without a line break, find gives npos, and the length is still more than what is left, so
  // substr takes the rest.
  return err.substr(start, err.find('\n', start) - start);
}

std::string TextOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
