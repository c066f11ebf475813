// Windows side of edit: %VISUAL% and %EDITOR% as the start of a command line
// the file is appended to, quoted the way the C runtime splits arguments; the
// editor started with CreateProcessW while Ctrl-C is left to it.
#include "Editor.h"

#include <windows.h>

#include <utility>

#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/PathsWin.h"
#include "cfgcodec/platform/TextWin.h"

namespace cfgcodec {

namespace {

// Owns one kernel handle.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

BOOL WINAPI IgnoreInterrupt(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// Keeps Ctrl-C and Ctrl-Break from ending this process while it lives. A
// handler, not SetConsoleCtrlHandler(nullptr, TRUE): that flag is inherited
// by every process started while it is set, so the editor would ignore them too.
class InterruptsIgnored {
 public:
  InterruptsIgnored() : added_(::SetConsoleCtrlHandler(IgnoreInterrupt, TRUE) != 0) {}
  ~InterruptsIgnored() {
    if (added_) ::SetConsoleCtrlHandler(IgnoreInterrupt, FALSE);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  bool added_;
};

std::string Variable(const wchar_t* name) {
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
  if (length == 0 || length >= size) return {};
  return platform::NarrowText(std::wstring_view(value.data(), length));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One argument quoted so that the C runtime's parser (and CommandLineToArgvW)
// gives it back unchanged: backslashes double only before a quote.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

}  // namespace

EditorChoice ChooseEditor() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const std::wstring wide(variable, variable + std::char_traits<char>::length(variable));
    std::string value = Variable(wide.c_str());
    if (!value.empty()) return {variable, std::move(value)};
  }
  return {"", "notepad"};
}

std::optional<EditorCommand> ParseEditorCommand(const std::string& text, std::string& problem) {
  // The program is the first word as CreateProcess reads it: quoted up to the
  // next quote, or else up to the first blank.
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  std::string program;
  if (start < text.size() && text[start] == '"') {
    const std::size_t close = text.find('"', start + 1);
    if (close == std::string::npos) {
      problem = "the editor command has a \" without its closing \"";
      return std::nullopt;
    }
    program = text.substr(start + 1, close - start - 1);
  } else {
    std::size_t end = start;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    program = text.substr(start, end - start);
  }
  if (program.empty()) {
    problem = "the editor command names no program";
    return std::nullopt;
  }
  EditorCommand command;
  command.program = std::move(program);
  command.commandLine = text;
  return command;
}

namespace {

// Starts the command line and waits for it to end.
EditorOutcome RunCommandLine(std::wstring line, ProgramOutput output = ProgramOutput::Inherited) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // A discarded output goes to NUL, opened inheritable for the child alone;
  // the other two streams stay this process's.
  std::optional<Handle> nul;
  if (output == ProgramOutput::Discarded) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE opened = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                  OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
      return {EditorOutcome::Kind::NotStarted, static_cast<int>(::GetLastError()), 0};
    nul.emplace(opened);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = nul->get();
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  }
  // Added before the editor exists, so a Ctrl-C typed as it starts cannot end
  // this process and leave the editor without anyone waiting for it. Handles
  // are inherited as the C runtime's spawn passes them: a console editor
  // keeps the standard streams.
  const InterruptsIgnored interrupts;
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
    return {EditorOutcome::Kind::NotStarted, static_cast<int>(::GetLastError()), 0};
  const Handle process(info.hProcess), thread(info.hThread);
  DWORD code = 0;
  if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(process.get(), &code))
    return {EditorOutcome::Kind::Unknown, static_cast<int>(::GetLastError()), 0};
  return {EditorOutcome::Kind::Exited, 0, static_cast<std::uint32_t>(code)};
}

}  // namespace

EditorOutcome RunEditor(const EditorCommand& command, const std::string& file) {
  std::wstring line, wideFile;
  if (!platform::WidePath(command.commandLine, line) || !platform::WidePath(file, wideFile))
    return {EditorOutcome::Kind::NotStarted, static_cast<int>(::GetLastError()), 0};
  line += L' ';
  AppendArgument(line, wideFile);
  return RunCommandLine(std::move(line));
}

EditorOutcome RunProgram(const std::vector<std::string>& words, ProgramOutput output) {
  std::wstring line;
  for (const std::string& word : words) {
    std::wstring wide;
    if (!platform::WidePath(word, wide)) return {EditorOutcome::Kind::NotStarted, static_cast<int>(::GetLastError()), 0};
    if (!line.empty()) line += L' ';
    AppendArgument(line, wide);
  }
  return RunCommandLine(std::move(line), output);
}

bool IsMissingFileError(int error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }


}  // namespace cfgcodec
