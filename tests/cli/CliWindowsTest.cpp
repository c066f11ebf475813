// The cfgcodec program where Windows differs: standard streams that must stay
// binary, drive letters and both separators in paths, read-only files,
// device names, and names outside any legacy code page (the program's
// manifest makes its ANSI code page UTF-8).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "ProgramRunner.h"
#include "ProgramRunnerWin.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/platform/SystemError.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {

// Whole files through the wide functions, so that what the test sees on disk
// does not depend on the code page the test itself runs in.
void WriteWide(const fs::path& path, const Bytes& bytes) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create " << path.string();
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
  ASSERT_TRUE(ok && written == bytes.size());
}

std::optional<Bytes> ReadWide(const fs::path& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  Bytes bytes;
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  ::CloseHandle(file);
  return bytes;
}

// The names in `folder` exactly as the file system holds them.
std::vector<std::wstring> WideEntries(const fs::path& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileW((folder / L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Replace(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

// Bytes a text-mode stream would change: line ends, the old end-of-file
// mark 0x1A that stops a text-mode read, and NUL.
Bytes TroublesomeBytes() {
  Bytes bytes = ToBytes("[Board]\r\nName=X1\r\n\x1A" "after the mark\n\rlone\r\r\n");
  bytes.insert(bytes.end(), {0x00, 0x1A, 0x0D, 0x0A, 0x00, 0xFF, 0x0A});
  const Bytes more = RandomBytes(70001, 17);
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

struct PipeCase {
  const char* name;
  const char* command;
  std::vector<std::string> outputArgs;  // how the output is named
};

TEST(CliWindowsPipe, BinaryBytesPassThroughStandardStreamsUnchanged) {
  const Bytes plain = TroublesomeBytes();
  const Bytes encoded = LibraryEncode(plain, kKey);
  const PipeCase cases[] = {
      {"encode, standard output by default", "encode", {}},
      {"decode, standard output by default", "decode", {}},
      {"encode to -o -", "encode", {"-o", "-"}},
      {"decode to -o /dev/stdout", "decode", {"-o", "/dev/stdout"}},
  };
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool encoding = std::string(c.command) == "encode";
    std::vector<std::string> args{c.command, "--key", kKeyText};
    args.insert(args.end(), c.outputArgs.begin(), c.outputArgs.end());
    args.push_back("-");
    RunOptions options;
    options.input = encoding ? plain : encoded;
    const RunResult r = RunCfgcodec(args, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == (encoding ? encoded : plain)) << r.out.size() << " bytes arrived";
  }

  // And a whole round trip, file to pipe to file.
  TempDir dir;
  WriteBytes(dir.file("in.ini"), plain);
  const RunResult toPipe = RunCfgcodec({"encode", "--key", kKeyText, "-o", "-", dir.file("in.ini")});
  ASSERT_EQ(toPipe.status, 0) << toPipe.err;
  RunOptions fromPipe;
  fromPipe.input = toPipe.out;
  const RunResult back = RunCfgcodec({"decode", "--key", kKeyText, "-o", dir.file("back.ini"), "-"}, fromPipe);
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(ReadBytes(dir.file("back.ini")) == plain);
}

// Messages end lines with "\n" alone, like the data: standard error is binary too.
TEST(CliWindowsPipe, MessagesEndWithALineFeedOnly) {
  RunOptions options;
  options.input = ToBytes("plain");
  const RunResult r = RunCfgcodec({"decode", "-"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cfgcodec: standard input: not an encoded configuration file\n");
}

struct PathCase {
  const char* name;
  bool fromFolder;       // run inside the scratch folder with a relative INPUT
  const char* folder;    // where the input lies in the scratch folder, "" or ending in '\'
  bool forwardSlashes;   // '/' instead of '\' throughout INPUT
};

// Both outputs exist beforehand, longer than the new ones: they are replaced
// whole, which on Windows takes a rename over an existing name.
TEST(CliWindowsPaths, DriveLettersAndBothSeparatorsPutTheDefaultOutputBesideTheInput) {
  const PathCase cases[] = {
      {"absolute, backslashes", false, "sub\\deeper\\", false},
      {"absolute, forward slashes", false, "sub\\deeper\\", true},
      {"relative, backslashes", true, "sub\\deeper\\", false},
      {"relative, forward slashes", true, "sub\\deeper\\", true},
      {"relative, no folder", true, "", false},
  };
  const Bytes plain = ToBytes("[Board]\r\nTimeout=30\r\n");
  const Bytes encoded = LibraryEncode(plain, kKey);
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string root = dir.path().string();
    // A drive-letter path such as C:\users\...\Temp\cfgcodec-test-...
    ASSERT_TRUE(root.size() > 3 && root[1] == ':' && root[2] == '\\') << root;
    fs::create_directories(dir.path() / "sub" / "deeper");
    const std::string folder = c.folder;
    WriteBytes(dir.file(folder + "settings.ini"), plain);
    WriteBytes(dir.file(folder + "ConfigEncoder.ini"), RandomBytes(5000, 1));
    WriteBytes(dir.file(folder + "ConfigDecoder.ini"), RandomBytes(5000, 2));
    const auto spell = [&](const std::string& name) {
      const std::string path = c.fromFolder ? folder + name : dir.file(folder + name);
      return c.forwardSlashes ? Replace(path, '\\', '/') : path;
    };
    RunOptions options;
    if (c.fromFolder) options.workingFolder = root;

    const RunResult encode = RunCfgcodec({"encode", "--key", kKeyText, spell("settings.ini")}, options);
    EXPECT_EQ(encode.status, 0) << encode.err;
    EXPECT_TRUE(encode.out.empty());
    EXPECT_TRUE(ReadBytes(dir.file(folder + "ConfigEncoder.ini")) == encoded);
    if (encode.status != 0) continue;  // the decode below would only repeat the failure

    const RunResult decode = RunCfgcodec({"decode", "--key", kKeyText, spell("ConfigEncoder.ini")}, options);
    EXPECT_EQ(decode.status, 0) << decode.err;
    EXPECT_TRUE(ReadBytes(dir.file(folder + "ConfigDecoder.ini")) == plain);
    std::vector<std::string> expected{"ConfigDecoder.ini", "ConfigEncoder.ini", "settings.ini"};
    if (folder.empty()) expected.push_back("sub");
    EXPECT_EQ(FolderEntries(dir.path() / fs::path(folder)), expected);
  }
}

// Every name in `folder` and below it, as paths relative to it (through the
// \\?\ form, which reaches names of any length).
void EntriesBelow(const std::wstring& folder, const std::wstring& at, std::vector<std::wstring>& names) {
  for (const std::wstring& name : WideEntries(fs::path(folder + L"\\" + at))) {
    names.push_back(at + name);
    if (fs::is_directory(fs::path(folder + L"\\" + at + name))) EntriesBelow(folder, at + name + L"\\", names);
  }
}

// A file whose path is over 330 characters long, named absolutely and
// relatively with ".." in it: encode, set and show work as on any other
// path, and leave nothing in the tree but their outputs.
TEST(CliWindowsPaths, PathsLongerThanTheOldLimitWork) {
  TempDir dir;
  std::string relative;
  for (int i = 0; i < 8; ++i) relative += "folder-" + std::to_string(i) + "-" + std::string(31, 'x') + "\\";
  fs::create_directories(dir.path() / fs::path(relative));
  const std::string folder = dir.file(relative);
  ASSERT_GT(folder.size() + std::string("device.cfg").size(), 330u);
  const Bytes plain = ToBytes("[Board]\r\nName=Long\r\n");
  WriteBytes(folder + "plain.ini", plain);
  RunOptions inRoot;
  inRoot.workingFolder = dir.path().string();
  struct Spelling {
    const char* name;
    std::string prefix;
    RunOptions options;
  };
  const Spelling spellings[] = {{"absolute", folder, {}},
                                {"relative, with ..", "folder-0-" + std::string(31, 'x') + "\\..\\" + relative, inRoot}};
  const std::wstring root = L"\\\\?\\" + Wide(dir.path().string());
  for (const Spelling& c : spellings) {
    SCOPED_TRACE(c.name);
    RunResult r = RunCfgcodec({"encode", "--key", kKeyText, "-o", c.prefix + "device.cfg", c.prefix + "plain.ini"},
                              c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadWide(fs::path(Wide(folder) + L"device.cfg")) == LibraryEncode(plain, kKey));
    r = RunCfgcodec({"set", "--key", kKeyText, c.prefix + "device.cfg", "Board", "Size", "330"}, c.options);
    EXPECT_EQ(r.status, 0) << r.err;
    r = RunCfgcodec({"show", "--key", kKeyText, c.prefix + "device.cfg"}, c.options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::string(r.out.begin(), r.out.end()), "[Board]\r\nName=Long\r\nSize=330\r\n");
    std::vector<std::wstring> names;
    EntriesBelow(root, std::wstring(), names);
    std::wstring expected;
    for (int i = 0; i < 8; ++i) {
      expected += L"folder-" + std::to_wstring(i) + L"-" + std::wstring(31, L'x');
      EXPECT_TRUE(std::count(names.begin(), names.end(), expected) == 1) << i;
      expected += L"\\";
    }
    EXPECT_TRUE(std::count(names.begin(), names.end(), expected + L"device.cfg") == 1);
    EXPECT_TRUE(std::count(names.begin(), names.end(), expected + L"plain.ini") == 1);
    EXPECT_EQ(names.size(), 10u) << "something else was left in the tree";
    ASSERT_TRUE(::DeleteFileW((root + L"\\" + expected + L"device.cfg").c_str()));
  }
}

TEST(CliWindowsOutput, AReadOnlyOutputIsRefusedAndKept) {
  TempDir dir;
  WriteBytes(dir.file("in.ini"), ToBytes("a=1\r\n"));
  const Bytes old = ToBytes("the old output, kept");
  const std::string out = dir.file("out.cfg");
  WriteBytes(out, old);
  ASSERT_TRUE(::SetFileAttributesW(Wide(out).c_str(), FILE_ATTRIBUTE_READONLY));
  for (const bool fromPipe : {false, true}) {
    SCOPED_TRACE(fromPipe ? "from standard input" : "from a file");
    RunOptions options;
    if (fromPipe) options.input = ToBytes("a=1\r\n");
    const RunResult r = RunCfgcodec({"encode", "-o", out, fromPipe ? "-" : dir.file("in.ini")}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cfgcodec: " + out + ": cannot create the output: " + platform::SystemErrorText(ERROR_ACCESS_DENIED) + "\n");
    EXPECT_EQ(ReadBytes(out), old);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.ini", "out.cfg"}));
  }
  // The scratch folder can only be removed once the file is writable again.
  ::SetFileAttributesW(Wide(out).c_str(), FILE_ATTRIBUTE_NORMAL);
}

struct DeviceCase {
  const char* name;
  const char* output;  // "DIR\" stands for the scratch folder
};

TEST(CliWindowsOutput, DeviceNamesAreRefusedAsOutputsAndInputs) {
  const DeviceCase cases[] = {
      {"NUL", "NUL"},
      {"CON", "CON"},
      {"lower case with an extension", "nul.txt"},
      {"in a folder", "DIR\\con.ini"},
      {"serial port", "COM1"},
      {"in a subfolder", "DIR\\sub\\COM1.ini"},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.file("in.ini"), ToBytes("a=1\r\n"));
    std::string output = c.output;
    if (output.starts_with("DIR\\")) output = dir.file(output.substr(4));
    RunOptions options;
    options.workingFolder = dir.path().string();
    const RunResult r = RunCfgcodec({"encode", "-o", output, dir.file("in.ini")}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cfgcodec: " + output + ": names a device (CON, NUL, COM1, LPT1, ...), not a file\n");
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.ini"});

    const RunResult asInput = RunCfgcodec({"decode", "-o", dir.file("out.ini"), output}, options);
    EXPECT_EQ(asInput.status, 1);
    EXPECT_EQ(asInput.err, "cfgcodec: " + output + ": names a device (CON, NUL, COM1, LPT1, ...), not a file\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.ini"});
  }
}

// A stream of a file is no file: refused before anything is read or made,
// as an input and as an output.
TEST(CliWindowsNames, AlternateDataStreamsAreUsageErrors) {
  TempDir dir;
  WriteBytes(dir.file("in.ini"), ToBytes("a=1\r\n"));
  const std::string stream = dir.file("in.ini") + ":extra";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"output", {"encode", "-o", dir.file("out.cfg") + ":extra", dir.file("in.ini")}},
      {"input", {"encode", "-o", dir.file("out.cfg"), stream}},
      {"checked", {"check", stream}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunCfgcodec(c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(": names an alternate data stream of a file, not a file; give a file name\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.ini"});
  }
}

struct ScriptCase {
  const char* name;
  const char* folder;  // UTF-8
  const char* file;    // UTF-8
  const char* output;  // UTF-8, for -o
};

// Neither Greek nor Chinese fits the usual ANSI code page (1252): a name in
// either only survives when it arrives and is passed on as UTF-8.
TEST(CliWindowsNames, NamesOutsideTheAnsiCodePageEncodeAndDecode) {
  const ScriptCase cases[] = {
      {"Greek", "\xCE\xA1\xCF\x8D\xCE\xB8\xCE\xBC\xCE\xB9\xCF\x83\xCE\xB7",     // Ρύθμιση
       "\xCF\x81\xCF\x85\xCE\xB8\xCE\xBC\xCE\xAF\xCF\x83\xCE\xB5\xCE\xB9\xCF\x82.ini",  // ρυθμίσεις.ini
       "\xCE\xBA\xCF\x89\xCE\xB4\xCE\xB9\xCE\xBA\xCF\x8C.cfg"},                  // κωδικό.cfg
      {"Chinese", "\xE9\x85\x8D\xE7\xBD\xAE",                                    // 配置
       "\xE8\xA8\xAD\xE5\xAE\x9A.ini",                                           // 設定.ini
       "\xE7\xBC\x96\xE7\xA0\x81.cfg"},                                          // 编码.cfg
  };
  const Bytes plain = ToBytes("[Board]\r\nName=X1\r\n");
  const Bytes encoded = LibraryEncode(plain, kKey);
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = dir.path() / Wide(c.folder);
    ASSERT_TRUE(fs::create_directory(folder));
    WriteWide(folder / Wide(c.file), plain);
    const std::string input = dir.path().string() + "\\" + c.folder + "\\" + c.file;

    // The default output lands in the folder of that name.
    const RunResult encode = RunCfgcodec({"encode", "--key", kKeyText, input});
    EXPECT_EQ(encode.status, 0) << encode.err;
    EXPECT_EQ(ReadWide(folder / L"ConfigEncoder.ini"), encoded);

    // An output of that name, and back from it.
    const std::string output = dir.path().string() + "\\" + c.folder + "\\" + c.output;
    const RunResult named = RunCfgcodec({"encode", "--key", kKeyText, "-o", output, input});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(ReadWide(folder / Wide(c.output)), encoded);
    const RunResult decode = RunCfgcodec({"decode", "--key", kKeyText, "-o", "-", output});
    EXPECT_EQ(decode.status, 0) << decode.err;
    EXPECT_EQ(decode.out, plain);
    std::vector<std::wstring> expected{L"ConfigEncoder.ini", Wide(c.file), Wide(c.output)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(WideEntries(folder), expected);

    // check and messages show the name as it is, in UTF-8.
    const RunResult check = RunCfgcodec({"check", output});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, ToBytes(output + ": encoded, checksum ok\n"));
    const std::string missing = dir.path().string() + "\\" + c.folder + "\\missing-" + c.file;
    const RunResult failed = RunCfgcodec({"decode", "-o", "-", missing});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "cfgcodec: " + missing + ": cannot read the input: " +
                              platform::SystemErrorText(ERROR_FILE_NOT_FOUND) + "\n");
  }
}

}  // namespace
