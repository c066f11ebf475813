// What Windows does to the codec's files, and the codec must survive with
// nothing lost: an output another process holds open, a read-only output,
// device names as outputs and inputs, a missing folder, input and output the
// same file, and names outside ASCII. Every failure leaves the output byte for
// byte as it was and no temporary file behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "TempDir.h"
#include "TestSystem.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/platform/SystemError.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kKey = 0x5EED1234u;

std::wstring Wide(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())).wstring(); }

bool NoTemporaryFile(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (name.find(".cfgcodec-") != std::string::npos) return false;
  return true;
}

class WindowsFaults : public ::testing::Test {
 protected:
  TempDir dir;
  std::string plain = dir.file("plain.ini");
  std::string out = dir.file("out.ini");
  const Bytes input = ToBytes("[Board]\r\nName=X1\r\n");
  const Bytes old = ToBytes("the earlier output");

  void SetUp() override {
    WriteBytes(plain, input);
    WriteBytes(out, old);
  }
};

// Another process has the output open. Whatever its sharing allows, the call
// either fails and leaves the output as it was, or puts the complete new file
// in place; a handle that shares no writing makes it fail before anything is
// written.
struct HolderCase {
  const char* name;
  DWORD share;
  bool mustFail;
};

class HeldOutput : public WindowsFaults, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(HeldOutput, FailsOrReplacesWholeAndLeavesNoTemporaryFile) {
  const HANDLE holder = ::CreateFileW(Wide(out).c_str(), GENERIC_READ, GetParam().share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE) << ::GetLastError();
  const CodecResult r = TransformFile(Direction::Encode, plain.c_str(), out.c_str(), kKey);
  const std::vector<std::string> entries = dir.entries();
  ::CloseHandle(holder);

  if (GetParam().mustFail) {
    EXPECT_EQ(r.status, CodecStatus::OutputNotWritable);
    EXPECT_EQ(r.systemError, ERROR_SHARING_VIOLATION);
  }
  if (r.ok()) {
    EXPECT_EQ(ReadBytes(out).size(), input.size() + 6);
  } else {
    EXPECT_EQ(ReadBytes(out), old);
  }
  EXPECT_TRUE(NoTemporaryFile(entries)) << EntriesText(entries);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.ini", "plain.ini"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldOutput,
                         ::testing::Values(HolderCase{"no_sharing", 0, true},
                                           HolderCase{"read_sharing", FILE_SHARE_READ, true},
                                           HolderCase{"full_sharing",
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                      false}),
                         CaseName<HolderCase>);

TEST_F(WindowsFaults, ReadOnlyOutputIsRefusedAndKept) {
  const std::string encoded = dir.file("encoded.ini");
  ASSERT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str(), kKey));
  const std::wstring wide = Wide(out);
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  for (const Direction direction : {Direction::Encode, Direction::Decode}) {
    const std::string source = direction == Direction::Encode ? plain : encoded;
    const CodecResult r = TransformFile(direction, source.c_str(), out.c_str(), kKey);
    EXPECT_EQ(r.status, CodecStatus::OutputNotWritable);
    EXPECT_EQ(r.systemError, ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(ReadBytes(out), old);
  EXPECT_NE(::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"encoded.ini", "out.ini", "plain.ini"}));
}

// The decoded private copy takes the place of whatever file stands at its
// name, a read-only one included.
TEST_F(WindowsFaults, PrivateCopyReplacesAReadOnlyFile) {
  const std::string encoded = dir.file("encoded.ini");
  ASSERT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str(), kKey));
  ASSERT_TRUE(::SetFileAttributesW(Wide(out).c_str(), FILE_ATTRIBUTE_READONLY));
  const CodecResult r = TransformFile(Direction::Decode, encoded.c_str(), out.c_str(), kKey, OutputRole::PrivateCopy);
  ASSERT_TRUE(r.ok()) << platform::SystemErrorText(r.systemError);
  EXPECT_EQ(ReadBytes(out), input);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"encoded.ini", "out.ini", "plain.ini"}));
}

// Device names, with or without an extension, in any case, in a folder: no
// file of that name is made, nothing is written to the device, and as inputs
// they are refused before anything is read (CON would wait for the console).
const char* const kDeviceNames[] = {"NUL", "nul.txt", "CON", "con.ini", "Aux", "PRN.cfg",
                                    "COM1", "com9.ini", "LPT1", "lpt5.txt", "CONIN$", "CONOUT$.log"};

TEST_F(WindowsFaults, DeviceNamesAreRefusedAsOutputs) {
  const std::string encoded = dir.file("encoded.ini");
  ASSERT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str(), kKey));
  for (const char* device : kDeviceNames) {
    const std::string target = dir.file(device);
    EXPECT_EQ(TransformFile(Direction::Encode, plain.c_str(), target.c_str(), kKey).status,
              CodecStatus::OutputDeviceName)
        << device;
    EXPECT_EQ(TransformFile(Direction::Decode, encoded.c_str(), target.c_str(), kKey).status,
              CodecStatus::OutputDeviceName)
        << device;
  }
  fs::remove(encoded);
  // The bare names too, in the working folder.
  for (const char* device : {"NUL", "con.txt"})
    EXPECT_EQ(TransformFile(Direction::Encode, plain.c_str(), device, kKey).status, CodecStatus::OutputDeviceName)
        << device;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.ini", "plain.ini"}));
}

TEST_F(WindowsFaults, DeviceNamesAndFoldersAreRefusedAsInputs) {
  std::vector<std::string> sources{dir.path().string()};
  for (const char* device : kDeviceNames) sources.push_back(dir.file(device));
  for (const std::string& source : sources) {
    const std::string& device = source;
    // A folder is no regular file; a device name says that it is one.
    const CodecStatus refusal =
        source == dir.path().string() ? CodecStatus::InputNotRegular : CodecStatus::InputDeviceName;
    const std::string fresh = dir.file("fresh.ini");
    EXPECT_EQ(TransformFile(Direction::Encode, source.c_str(), fresh.c_str(), kKey).status, refusal) << device;
    EXPECT_EQ(TransformFile(Direction::Decode, source.c_str(), out.c_str(), kKey).status, refusal) << device;
    EXPECT_EQ(VerifyEncodedFile(source.c_str()).status, refusal) << device;
  }
  EXPECT_EQ(ReadBytes(out), old);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.ini", "plain.ini"}));
}

TEST_F(WindowsFaults, OutputInAMissingFolderFails) {
  for (const std::string& target : {dir.file("absent\\out.ini"), dir.file("absent/deeper/out.ini")}) {
    const CodecResult r = TransformFile(Direction::Encode, plain.c_str(), target.c_str(), kKey);
    EXPECT_EQ(r.status, CodecStatus::OutputNotWritable) << target;
    EXPECT_EQ(r.systemError, ERROR_PATH_NOT_FOUND) << target;
    EXPECT_FALSE(platform::SystemErrorText(r.systemError).empty());
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.ini", "plain.ini"}));
}

// Windows cannot replace a file that is still open: the input is closed
// before the output takes its place, over several chunks of reading.
TEST_F(WindowsFaults, InputAndOutputTheSameFileRoundTrip) {
  const Bytes big = RandomBytes(3 * 512 * 1024 + 7, 11);
  WriteBytes(out, big);
  ASSERT_TRUE(EncodeConfigFile(out.c_str(), out.c_str(), kKey));
  EXPECT_EQ(ReadBytes(out).size(), big.size() + 6);
  EXPECT_EQ(VerifyEncodedFile(out.c_str()).status, CodecStatus::Success);
  ASSERT_TRUE(DecodeConfigFile(out.c_str(), out.c_str(), kKey));
  EXPECT_EQ(ReadBytes(out), big);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.ini", "plain.ini"}));
}

// Relative names, with either separator, are outputs in the current folder;
// the temporary file beside them goes too.
TEST_F(WindowsFaults, RelativeOutputNamesAreCreatedAndReplaced) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  fs::create_directories(dir.path() / "sub" / "deeper");
  bool ok = true;
  for (const char* target : {"out.ini", "fresh.ini", "sub/deeper/out.ini", "sub\\out.ini", ".\\sub/..\\x.ini"})
    for (const Direction direction : {Direction::Encode, Direction::Decode}) {
      const CodecResult r = TransformFile(direction, direction == Direction::Encode ? "plain.ini" : target, target, kKey);
      EXPECT_TRUE(r.ok()) << target << ": " << platform::SystemErrorText(r.systemError);
      ok = ok && r.ok();
    }
  fs::current_path(previous);
  ASSERT_TRUE(ok);
  for (const char* target : {"out.ini", "fresh.ini", "sub/deeper/out.ini", "sub/out.ini", "x.ini"})
    EXPECT_EQ(ReadBytes(dir.file(target)), input) << target;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"fresh.ini", "out.ini", "plain.ini", "sub", "x.ini"}));
}

// Narrow paths are in the ANSI code page, which the manifest makes UTF-8: a
// Greek folder and a Chinese file name are made under exactly those names.
TEST_F(WindowsFaults, NamesOutsideAsciiRoundTrip) {
  ASSERT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8)) << "the test program lacks its UTF-8 manifest";
  const std::string folder = dir.file("\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC");  // ελληνικά
  ASSERT_TRUE(::CreateDirectoryW(Wide(folder).c_str(), nullptr));
  const std::string encoded = folder + "\\\xE9\x85\x8D\xE7\xBD\xAE.ini";  // 配置.ini
  const std::string decoded = folder + "\\\xCE\xB1\xCF\x81\xCF\x87\xCE\xB5\xCE\xAF\xCE\xBF.ini";  // αρχείο.ini
  ASSERT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str(), kKey));
  ASSERT_TRUE(DecodeConfigFile(encoded.c_str(), decoded.c_str(), kKey));
  EXPECT_EQ(ReadBytes(decoded), input);
  std::vector<std::wstring> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(Wide(folder)))
    names.push_back(entry.path().filename().wstring());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"\u03B1\u03C1\u03C7\u03B5\u03AF\u03BF.ini", L"\u914D\u7F6E.ini"}));
  // And replaced in place of themselves.
  ASSERT_TRUE(DecodeConfigFile(encoded.c_str(), encoded.c_str(), kKey));
  EXPECT_EQ(ReadBytes(encoded), input);
}

}  // namespace
