// A stand-in for a person at a text editor, for the tests of cfgcodec edit.
// It acts on its last argument, the file, as its environment says:
//   CFGCODEC_FAKE_EDITOR_ACTION   none | append:TEXT | replace:TEXT
//                                 | fail:N (appends a line, then exits N)
//                                 | failonly:N (exits N, the file untouched)
//                                 | interrupt:TEXT (POSIX: SIGINT to its
//                                   parent, then appends TEXT)
//   CFGCODEC_FAKE_EDITOR_RECORD   a file to write what it was given to, one
//                                 "name:value" a line: arg (each argument but
//                                 the file), file, content, and on POSIX mode
//                                 (octal) and sigint/sigquit (default or not)
//   CFGCODEC_FAKE_EDITOR_OTHER    another path, changed while "editing" as
//   CFGCODEC_FAKE_EDITOR_OTHER_ACTION says: write:TEXT | remove | folder
//                                 (the file there replaced by a folder)
// Anything it cannot do ends it with status 125 and a line on standard error.
// What only POSIX records or does is in FakeEditorPosix.cpp (FakeEditorWin.cpp
// has none of it).
#include "FakeEditor.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

void Fail(const std::string& what) {
  constexpr int kMisuse = 125;
  std::cerr << "fake editor: " << what << '\n';
  std::exit(kMisuse);
}

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::string& text, std::ios::openmode mode) {
  std::ofstream out(path, std::ios::binary | mode);
  if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush())
    Fail("cannot write " + path);
}

// "name:rest" split at its first colon; `rest` is empty without one.
std::string Verb(const std::string& action, std::string& rest) {
  const std::size_t colon = action.find(':');
  rest = colon == std::string::npos ? std::string() : action.substr(colon + 1);
  return action.substr(0, colon);
}

int Status(const std::string& text) {
  char* end = nullptr;
  const long status = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || status < 0 || status > 255) Fail("not an exit status: " + text);
  return static_cast<int>(status);
}

void Record(const std::string& recordPath, int argc, char** argv, const std::string& file) {
  std::ostringstream record;
  for (int i = 1; i + 1 < argc; ++i) record << "arg:" << argv[i] << '\n';
  record << "file:" << file << '\n';
  RecordSystemDetails(record, file);
  // Last: the content may span lines.
  record << "content:" << ReadAll(file);
  Write(recordPath, record.str(), std::ios::trunc);
}

void Disturb(const std::string& other, const std::string& action) {
  std::string text;
  const std::string verb = Verb(action, text);
  std::error_code error;
  if (verb == "write") {
    Write(other, text, std::ios::trunc);
  } else if (verb == "remove") {
    if (!std::filesystem::remove(other, error)) Fail("cannot remove " + other + ": " + error.message());
  } else if (verb == "folder") {
    std::filesystem::remove(other, error);
    if (!std::filesystem::create_directory(other, error)) Fail("cannot make the folder " + other);
  } else {
    Fail("unknown other action: " + action);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Fail("no file to edit");
  const std::string file = argv[argc - 1];

  if (const std::string record = Variable("CFGCODEC_FAKE_EDITOR_RECORD"); !record.empty())
    Record(record, argc, argv, file);
  if (const std::string other = Variable("CFGCODEC_FAKE_EDITOR_OTHER"); !other.empty())
    Disturb(other, Variable("CFGCODEC_FAKE_EDITOR_OTHER_ACTION"));

  std::string argument;
  const std::string verb = Verb(Variable("CFGCODEC_FAKE_EDITOR_ACTION"), argument);
  if (verb == "none") return 0;
  if (verb == "append" || verb == "replace") {
    Write(file, argument, verb == "append" ? std::ios::app : std::ios::trunc);
    return 0;
  }
  if (verb == "fail") {
    Write(file, "edited, then failed\n", std::ios::app);
    return Status(argument);
  }
  if (verb == "failonly") return Status(argument);
  if (verb == "interrupt" && InterruptParent()) {
    Write(file, argument, std::ios::app);
    return 0;
  }
  Fail("unknown action: " + Variable("CFGCODEC_FAKE_EDITOR_ACTION"));
}
