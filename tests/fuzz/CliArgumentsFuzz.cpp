// The command line's argument handling, driven in-process through RunCli with
// arbitrary arguments. The input is split at NUL bytes into arguments; what
// follows a double NUL is standard input. Every argument stays inside a scratch
// folder ('/' becomes '_' and ".." becomes "._", so no argument names a
// folder above it, which a recursive --in-place batch would rewrite), which
// holds a plain, an encoded and a damaged file to be found by name. Whatever
// the arguments: the status is 0, 1 or 2; standard error holds only
// "cfgcodec: " lines, none on success and at least one on any failure but
// check's verdict on a readable file; a refused run (status 2) changes no
// file, and so does a failed run of one file; a failed batch (--in-place or
// --output-dir) may have done its other files, but leaves no temporary file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "FuzzCheck.h"
#include "cfgcodec/cli/RunCli.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

namespace {

constexpr std::size_t kMostArguments = 8;

struct Split {
  std::vector<std::string> args;
  Bytes standardInput;
};

Split SplitInput(std::span<const std::uint8_t> data) {
  Split split;
  std::string current;
  std::size_t i = 0;
  for (; i < data.size(); ++i) {
    if (data[i] != 0) {
      current += data[i] == '/' ? '_' : static_cast<char>(data[i]);
      continue;
    }
    if (i + 1 < data.size() && data[i + 1] == 0) {
      i += 2;
      break;
    }
    split.args.push_back(std::move(current));
    current.clear();
  }
  if (!current.empty() || split.args.empty()) split.args.push_back(std::move(current));
  if (split.args.size() > kMostArguments) split.args.resize(kMostArguments);
  for (std::string& arg : split.args)
    for (std::size_t at = arg.find(".."); at != std::string::npos; at = arg.find("..", at))
      arg[at + 1] = '_';
  if (i < data.size()) split.standardInput.assign(data.begin() + static_cast<std::ptrdiff_t>(i), data.end());
  return split;
}

using FolderState = std::map<std::string, Bytes>;

FolderState StateOf(const std::filesystem::path& folder) {
  FolderState state;
  for (const std::string& name : FolderEntries(folder)) {
    const auto path = folder / name;
    state[name] = std::filesystem::is_regular_file(path) ? ReadBytes(path.string()) : Bytes{};
  }
  return state;
}

// The scratch folder becomes the working folder, laid out afresh for each run.
struct Sandbox {
  TempDir dir;
  FolderState initial;
  Sandbox() {
    ::unsetenv(kScrambleKeyVariable);
    // edit runs an editor: one that saves nothing and returns at once.
    ::setenv("VISUAL", "true", 1);
    std::filesystem::current_path(dir.path());
  }
  void Reset() {
    for (const std::string& name : FolderEntries(dir.path())) std::filesystem::remove_all(dir.path() / name);
    const Bytes plain = ToBytes("[Board]\nName=X1\n");
    WriteBytes(dir.file("plain.ini"), plain);
    Bytes encoded = ReferenceEncode(plain, BuiltInScrambleKey());
    WriteBytes(dir.file("enc.cfg"), encoded);
    encoded.back() ^= 1;
    WriteBytes(dir.file("bad.cfg"), encoded);
    initial = StateOf(dir.path());
  }
};

bool OnlyProgramLines(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (!line.starts_with("cfgcodec: ")) return false;
  return text.empty() || text.back() == '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Sandbox sandbox;
  sandbox.Reset();
  const Split split = SplitInput({data, size});

  // Standard input and output are files outside the sandbox's listing.
  static const TempDir streams;
  WriteBytes(streams.file("stdin"), split.standardInput);
  const int in = ::open(streams.file("stdin").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(streams.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(in >= 0 && out >= 0);
  std::ostringstream text;
  std::ostringstream errors;
  const int status =
      RunCli(split.args, {Stream::FromNative(in), Stream::FromNative(out), text, errors, std::nullopt});
  ::close(in);
  ::close(out);

  FUZZ_CHECK(status == 0 || status == 1 || status == 2);
  const bool checkVerdict = status == 1 && split.args.front() == "check";
  if (status == 0) FUZZ_CHECK(errors.str().empty());
  if (status != 0 && !checkVerdict) FUZZ_CHECK(!errors.str().empty());
  // Control characters in paths and arguments are escaped, so every failure
  // stays one "cfgcodec: ..." line whatever the arguments hold.
  FUZZ_CHECK(OnlyProgramLines(errors.str()));
  // A batch goes on past one file's failure by design; one file, or a refusal,
  // changes nothing.
  const bool batch = std::any_of(split.args.begin(), split.args.end(), [](const std::string& arg) {
    return arg.starts_with("--in-place") || arg.starts_with("--output-dir");
  });
  if (status == 2 || (status == 1 && !batch)) FUZZ_CHECK(StateOf(sandbox.dir.path()) == sandbox.initial);
  // A temporary file of the safe replace, unless an argument chose that name.
  for (const std::string& name : FolderEntries(sandbox.dir.path())) {
    const bool temporary = name.size() == 30 && name.starts_with(".cfgcodec-") && name.ends_with(".tmp");
    const bool named = std::find(split.args.begin(), split.args.end(), name) != split.args.end();
    FUZZ_CHECK(!temporary || named);
  }
  return 0;
}
