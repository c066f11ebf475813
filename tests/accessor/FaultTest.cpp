// Faults the INI accessor must survive: a working folder too full for the
// decoded copy, odd file names, and inputs that are not regular files. None
// may hang, leave a copy behind after Close, or touch the input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <optional>

#include "CaseNames.h"
#include "SmallFilesystem.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/accessor/IniAccess.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {

const Bytes kPlainIni = ToBytes("[Board]\r\nName=X1\r\nFan=auto\r\n");

// Inputs live in one folder; the process works in another, where the decoded
// copies land. The built-in key applies throughout.
class AccessorFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv(kScrambleKeyVariable);
    previous = fs::current_path();
    fs::current_path(work.path());
  }
  void TearDown() override { fs::current_path(previous); }

  // The encoded file at inputs/<name>; empty when it could not be made.
  std::string Encoded(const std::string& name, const Bytes& plain = kPlainIni) {
    const std::string source = inputs.file(".source");
    WriteBytes(source, plain);
    const std::string path = inputs.file(name);
    const bool made = EncodeConfigFile(source.c_str(), path.c_str());
    fs::remove(source);
    return made ? path : "";
  }

  TempDir inputs;
  TempDir work;
  fs::path previous;
};

// The decoded copy does not fit in the working folder: the open fails, holds
// nothing, and leaves neither a partial copy nor a temporary file; a copy left
// by an earlier run keeps its bytes.
TEST_F(AccessorFaults, WorkingFolderTooFullForTheCopy) {
  const Bytes big = RandomBytes(400 * 1024, 3);
  const std::string path = Encoded("big.ini", big);
  const std::string fits = Encoded("fits.ini");
  ASSERT_FALSE(path.empty() || fits.empty());
  const std::string small = work.file("small");
  fs::create_directory(small);

  const SmallFilesystemOutcome outcome = RunOnSmallFilesystem(small, {128 * 1024}, [&]() -> std::string {
    // The mount covers the folder only from now on: step into it afresh.
    fs::current_path(small);
    for (const bool earlierCopy : {false, true}) {
      const Bytes earlier = ToBytes("an earlier copy");
      if (earlierCopy) WriteBytes("big.ini.IAE", earlier);
      const std::vector<std::string> before = FolderEntries(small);
      IniAccessorEx accessor(path.c_str());
      if (accessor.IsOpen() || !accessor.GetPath().empty()) return "the open succeeded";
      if (FolderEntries(small) != before) return "left behind: " + EntriesText(FolderEntries(small));
      if (earlierCopy && ReadBytes("big.ini.IAE") != earlier) return "the earlier copy changed";
      accessor.Close();
      if (FolderEntries(small) != before) return "Close changed: " + EntriesText(FolderEntries(small));
    }
    fs::remove("big.ini.IAE");
    // A copy that fits still works on the same small folder.
    IniAccessorEx accessor(fits.c_str());
    if (!accessor.IsOpen() || ReadBytes("fits.ini.IAE") != kPlainIni) return "a small copy failed";
    accessor.Close();
    return FolderEntries(small).empty() ? "" : "after Close: " + EntriesText(FolderEntries(small));
  });
  if (!outcome.available) GTEST_SKIP() << "no small filesystem here: " << outcome.failure;
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(ReadBytes(path).size(), big.size() + kHeaderSize);
}

// Odd names: the copy is named after the file, and Close removes it. A name
// whose copy path would pass 255 characters fails with nothing written.
struct OddName {
  const char* name;
  std::string file;
  bool opens;
};

const OddName kOddNames[] = {
    {"spaces", "my board config.ini", true},
    {"leading_dash", "-board.ini", true},
    {"double_dash", "--", true},
    {"non_ascii", "\xE8\xA8\xAD\xE5\xAE\x9A-\xC3\xBC.ini", true},
    {"not_utf8", "\xFF\xFE.ini", true},
    {"copy_path_too_long", std::string(250, 'n'), false},
};

class OddNameTest : public AccessorFaults, public ::testing::WithParamInterface<OddName> {};

TEST_P(OddNameTest, CopyIsNamedAfterTheFileAndCloseRemovesIt) {
  const std::string path = Encoded(GetParam().file);
  ASSERT_FALSE(path.empty());
  const std::string copy = work.file(GetParam().file + ".IAE");
  {
    IniAccessorEx accessor(path.c_str());
    ASSERT_EQ(accessor.IsOpen(), GetParam().opens);
    if (GetParam().opens) {
      EXPECT_EQ(accessor.GetPath(), copy);
      EXPECT_EQ(ReadBytes(copy), kPlainIni);
    } else {
      EXPECT_TRUE(accessor.GetPath().empty());
      EXPECT_TRUE(work.entries().empty());
    }
    accessor.Close();
    EXPECT_TRUE(work.entries().empty());
  }
  EXPECT_EQ(inputs.entries(), std::vector<std::string>{GetParam().file});
}

INSTANTIATE_TEST_SUITE_P(Cases, OddNameTest, ::testing::ValuesIn(kOddNames),
                         [](const ::testing::TestParamInfo<OddName>& param) {
                           return std::string(param.param.name);
                         });

// Inputs that are not regular files. Nothing is read beyond a two-byte probe,
// so none may hang; content without the signature is held as a plain file by
// its path, as any plain file is, and an encoded-looking stream is refused
// because the codec decodes regular files only.
struct OddInput {
  const char* name;
  std::optional<std::string> (*make)(const TempDir& inputs);
  bool opens;
};

// Keeps the write end of a FIFO open for the rest of the test process, so a
// reader would find data and never an end.
std::optional<std::string> FifoWith(const TempDir& inputs, const char* name, const Bytes& waiting) {
  const std::string path = inputs.file(name);
  if (::mkfifo(path.c_str(), 0600) != 0) return std::nullopt;
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer open at once
  const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (reader < 0 || writer < 0) return std::nullopt;
  if (!waiting.empty() && ::write(writer, waiting.data(), waiting.size()) < 0) return std::nullopt;
  return path;
}

const OddInput kOddInputs[] = {
    {"fifo_without_writer",
     [](const TempDir& inputs) -> std::optional<std::string> {
       const std::string path = inputs.file("fifo");
       if (::mkfifo(path.c_str(), 0600) != 0) return std::nullopt;
       return path;
     },
     true},
    {"fifo_with_plain_text_waiting",
     [](const TempDir& inputs) { return FifoWith(inputs, "plain-fifo", ToBytes("[a]\nb=c\n")); }, true},
    {"fifo_with_encoded_bytes_waiting",
     [](const TempDir& inputs) { return FifoWith(inputs, "encoded-fifo", Bytes{0x8A, 0xC3, 0, 0, 0, 0}); },
     false},
    {"endless_device", [](const TempDir&) { return std::optional<std::string>("/dev/zero"); }, true},
    {"folder", [](const TempDir& inputs) { return std::optional<std::string>(inputs.path().string()); },
     true},
};

class OddInputTest : public AccessorFaults, public ::testing::WithParamInterface<OddInput> {};

TEST_P(OddInputTest, NeverHangsAndLeavesNoCopy) {
  const std::optional<std::string> path = GetParam().make(inputs);
  if (!path) GTEST_SKIP() << "cannot make this kind of input here";
  {
    ::alarm(30);  // a hang ends the test process with SIGALRM
    IniAccessorEx accessor(path->c_str());
    ::alarm(0);
    EXPECT_EQ(accessor.IsOpen(), GetParam().opens);
    EXPECT_EQ(accessor.GetPath(), GetParam().opens ? *path : "");
    accessor.Close();
  }
  EXPECT_TRUE(work.entries().empty()) << EntriesText(work.entries());
}

INSTANTIATE_TEST_SUITE_P(Cases, OddInputTest, ::testing::ValuesIn(kOddInputs),
                         [](const ::testing::TestParamInfo<OddInput>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
