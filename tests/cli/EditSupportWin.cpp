// The edit tests on Windows: the fake editor beside the test program, commands
// as CreateProcess and the C runtime read them, and the system's own editor
// found in the working folder.
#include <windows.h>

#include <filesystem>
#include <stdexcept>

#include "EditSupport.h"

// The Windows tests' own paths are ASCII: their file names pass through the
// C++ library's narrow conversions.
const bool kNonAsciiFileNames = false;

std::string FakeEditorPath() {
  // Beside the test program, as cfgcodec.exe is: a path the build knew means
  // nothing to the emulated system.
  std::wstring path(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) throw std::runtime_error("GetModuleFileNameW failed");
  path.resize(length);
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return (folder / "cfgcodec_fake_editor.exe").string();
}

std::string EditorCommandText(const std::string& program, const std::vector<std::string>& args) {
  // The program as CreateProcess reads it, the arguments as the C runtime does.
  std::string text = "\"" + program + "\"";
  for (const std::string& arg : args) {
    text += " \"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      text += c;
    }
    text.append(2 * backslashes, '\\');
    text += '"';
  }
  return text;
}

std::string ProgramFileName(const std::string& stem) { return stem + ".exe"; }

void InstallAsSystemEditor(const std::filesystem::path&, const EditScene& scene,
                           std::map<std::string, std::string>&) {
  // A bare name is looked for in the working folder first.
  std::filesystem::copy_file(FakeEditorPath(), std::filesystem::path(scene.work) / "notepad.exe");
}
