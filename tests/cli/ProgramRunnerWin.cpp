// Starting cfgcodec.exe on Windows: CreateProcessW with three anonymous pipes,
// one thread feeding standard input and one draining each output, so large
// inputs and outputs cannot deadlock on full pipes. The child gets a copy of
// our environment without CFGCODEC_KEY, plus the case's variables.
#include "ProgramRunner.h"
#include "ProgramRunnerWin.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

// Owns one handle; closing twice is impossible by construction.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    if (handle_ != nullptr) ::CloseHandle(std::exchange(handle_, nullptr));
  }

 private:
  HANDLE handle_ = nullptr;
};

// One argument quoted so that the C runtime's parser gives it back unchanged:
// backslashes double only before a quote, quotes are escaped.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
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

// cfgcodec.exe lies beside the test program: the build puts every program in
// one folder, and a path the build knew on the build machine means nothing to
// the emulated system.
std::wstring ProgramPath() {
  std::wstring path(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) throw std::runtime_error("GetModuleFileNameW failed");
  path.resize(length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"cfgcodec.exe";
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// Our environment without CFGCODEC_KEY and the variables the case sets, then
// the case's variables. Names compare without case, as Windows compares them;
// entries such as "=C:=C:\dir" start with '=' and are kept as they are.
std::wstring EnvironmentBlock(const RunOptions& options) {
  std::vector<std::wstring> replaced{L"CFGCODEC_KEY"};
  for (const auto& entry : options.env) replaced.push_back(Wide(entry.first));
  std::wstring block;
  wchar_t* strings = ::GetEnvironmentStringsW();
  if (strings == nullptr) throw std::runtime_error("GetEnvironmentStringsW failed");
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring text = entry;
    const std::wstring name = text.substr(0, text.find(L'=', 1));
    bool drop = false;
    for (const std::wstring& r : replaced) drop = drop || SameName(name, r);
    if (!drop) block += text + L'\0';
  }
  ::FreeEnvironmentStringsW(strings);
  for (const auto& [name, value] : options.env) block += Wide(name) + L'=' + Wide(value) + L'\0';
  block += L'\0';
  return block;
}

SECURITY_ATTRIBUTES Inheritable() { return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

// A pipe whose child side is inherited and whose parent side is not.
struct Pipe {
  Handle parent;
  Handle child;
  explicit Pipe(bool childReads) {
    SECURITY_ATTRIBUTES attributes = Inheritable();
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &attributes, 0)) throw std::runtime_error("CreatePipe failed");
    Handle r(read), w(write);
    parent = childReads ? std::move(w) : std::move(r);
    child = childReads ? std::move(r) : std::move(w);
    if (!::SetHandleInformation(parent.get(), HANDLE_FLAG_INHERIT, 0))
      throw std::runtime_error("SetHandleInformation failed");
  }
};

Handle OpenInheritable(const std::wstring& path, DWORD access) {
  SECURITY_ATTRIBUTES attributes = Inheritable();
  Handle handle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) throw std::runtime_error("cannot open a file for the child's standard streams");
  return handle;
}

template <typename Sink>
void Drain(HANDLE pipe, Sink& sink) {
  char buffer[65536];
  DWORD n = 0;
  // The pipe reports its end (ERROR_BROKEN_PIPE) once the child and every
  // copy of its write side are closed.
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) sink.insert(sink.end(), buffer, buffer + n);
}

}  // namespace

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, 0);
  if (size <= 0) throw std::runtime_error("not UTF-8: " + utf8);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), size);
  return wide;
}

RunResult RunCfgcodec(const std::vector<std::string>& args, const RunOptions& options) {
  if (options.stdoutTerminal || options.stderrTerminal || options.fileSizeLimit || options.openFileLimit ||
      !options.program.empty())
    throw std::runtime_error("terminals, file size and open-file limits and other builds are POSIX-only test options");

  const std::wstring program = ProgramPath();
  std::wstring commandLine;
  AppendArgument(commandLine, program);
  for (const std::string& arg : args) AppendArgument(commandLine, Wide(arg));
  std::wstring environment = EnvironmentBlock(options);
  const std::wstring folder = Wide(options.workingFolder);

  Pipe in(true), out(false), err(false);
  Handle input = options.input ? std::move(in.child) : OpenInheritable(L"NUL", GENERIC_READ);
  Handle output = options.stdoutFile.empty() ? std::move(out.child)
                                             : OpenInheritable(Wide(options.stdoutFile), GENERIC_WRITE);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = err.child.get();
  PROCESS_INFORMATION info{};
  // Under heavy parallel load Wine's process creation now and then fails with
  // ERROR_INTERNAL_ERROR before anything of the child ran; that says nothing
  // about the program under test, so such a start is tried again, a few
  // times, and said on standard error in the line scripts/windows/wine-run.sh
  // looks for, so that the run is named among those that needed a retry.
  bool started = false;
  DWORD error = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) std::cerr << "wine-run: retried: CreateProcessW failed with Internal error\n";
    started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                               CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                               folder.empty() ? nullptr : folder.c_str(), &startup, &info) != 0;
    error = started ? 0 : ::GetLastError();
    if (!started && error != ERROR_INTERNAL_ERROR) break;
  }
  if (!started) throw std::runtime_error("CreateProcessW failed with error " + std::to_string(error));
  const Handle process(info.hProcess), thread(info.hThread);
  // Only the child holds its sides now, so each pipe ends when the child does.
  input.reset();
  output.reset();
  in.child.reset();
  out.child.reset();
  err.child.reset();

  RunResult result;
  std::thread feeder;
  if (options.input) {
    feeder = std::thread([&] {
      const Bytes& feed = *options.input;
      std::size_t fed = 0;
      DWORD n = 0;
      // A child that stops reading early fails the write; it is then done.
      while (fed < feed.size() &&
             ::WriteFile(in.parent.get(), feed.data() + fed,
                         static_cast<DWORD>(std::min<std::size_t>(feed.size() - fed, 1u << 20)), &n, nullptr))
        fed += n;
      in.parent.reset();
    });
  } else {
    in.parent.reset();
  }
  std::thread errReader([&] { Drain(err.parent.get(), result.err); });
  Drain(out.parent.get(), result.out);
  errReader.join();
  if (feeder.joinable()) feeder.join();

  ::WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.get(), &code)) throw std::runtime_error("GetExitCodeProcess failed");
  // A crash ends with an exception code such as 0xC0000005, not a status.
  result.status = code <= 255 ? static_cast<int>(code) : -1;
  return result;
}
