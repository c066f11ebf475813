// Opening arbitrary file contents, under plain and odd names, through
// IniAccessorEx, then Close and destruction. A plain file is held as it is; an
// encoded one is held through its decoded copy only when it is sound and the
// copy's path fits; after Close no copy is left in the working folder.
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "FuzzCheck.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/accessor/IniAccess.h"

using namespace cfgcodec;

namespace {

constexpr std::size_t kLongestCopyPath = 255;

// The file name comes from the input when the first byte's low bit is set:
// up to 255 bytes, with the characters a name cannot hold ('/' and NUL)
// replaced. A backslash stays: on this system it is part of the name.
std::string NameFrom(std::span<const std::uint8_t>& rest, std::uint8_t mode) {
  if ((mode & 1) == 0 || rest.empty()) return "config.ini";
  const std::size_t length = std::min<std::size_t>(1 + rest[0] % 255, rest.size() - 1);
  std::string name(reinterpret_cast<const char*>(rest.data() + 1), length);
  rest = rest.subspan(1 + length);
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name = "dots";
  return name;
}

std::string AfterLastSeparator(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Inputs live in one folder, the process works in another where the decoded
// copies land, and the built-in key applies.
struct Folders {
  TempDir inputs;
  TempDir work;
  Folders() {
    ::unsetenv(kScrambleKeyVariable);
    std::filesystem::current_path(work.path());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const Folders folders;
  const TempDir& inputs = folders.inputs;
  const TempDir& work = folders.work;

  std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::string name = NameFrom(rest, data[0]);
  const std::string path = inputs.file(name);
  std::filesystem::remove_all(inputs.path());
  std::filesystem::create_directory(inputs.path());
  WriteBytes(path, Bytes(rest.begin(), rest.end()));

  const bool encoded = rest.size() >= 2 && rest[0] == 0x8A && rest[1] == 0xC3;
  const std::string copy = (work.path() / (AfterLastSeparator(name) + ".IAE")).string();
  {
    IniAccessorEx accessor(path.c_str());
    if (!encoded) {
      FUZZ_CHECK(accessor.IsOpen());
      FUZZ_CHECK(accessor.GetPath() == path);
    } else if (ReferenceIsSound(rest) && copy.size() <= kLongestCopyPath) {
      FUZZ_CHECK(accessor.IsOpen());
      FUZZ_CHECK(accessor.GetPath() == copy);
      FUZZ_CHECK(ReadBytes(copy) == ReferenceScramble(rest.subspan(6), BuiltInScrambleKey()));
    } else {
      FUZZ_CHECK(!accessor.IsOpen());
      FUZZ_CHECK(accessor.GetPath().empty());
    }
    accessor.Close();
    FUZZ_CHECK(FolderEntries(work.path()).empty());
  }
  FUZZ_CHECK(FolderEntries(work.path()).empty());
  FUZZ_CHECK(ReadBytes(path) == Bytes(rest.begin(), rest.end()));
  return 0;
}
