// The Windows path rule: "\", "/" and the drive's ":" all end a folder, so
// "C:" joined with "x" is "C:x" (x in the current folder of drive C:), and a
// "/" splits a path as "\" does, except in the window, which keeps the class
// library's narrower rule. With it the names Windows keeps for devices.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "PathCases.h"
#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/PathsWin.h"

using namespace cfgcodec::platform;

namespace {

// Runs tables of Windows paths through the path functions and compares each answer with the one
// written in its row. The first four tables feed the shared tests of PathCases.h, and the device
// and data stream tables feed tests declared here; CaseName names the cases. The last tests build
// paths past the Win32 length limits and check which of them get the "\\?\" prefix, taking the
// process's current folder into account for a relative one. In the rows of this table the fields
// are path, folder, name and parent: the folder keeps its last separator, while the parent drops
// it unless that would change a root such as "C:\".
INSTANTIATE_TEST_SUITE_P(
    Windows, PathParts,
    ::testing::Values(PartsCase{"BareName", "b.ini", "", "b.ini", "."},
                      PartsCase{"Empty", "", "", "", "."},
                      PartsCase{"Backslashes", "C:\\cfg\\b.ini", "C:\\cfg\\", "b.ini", "C:\\cfg"},
                      PartsCase{"ForwardSlashes", "C:/cfg/b.ini", "C:/cfg/", "b.ini", "C:/cfg"},
                      PartsCase{"Mixed", "cfg\\sub/b.ini", "cfg\\sub/", "b.ini", "cfg\\sub"},
                      PartsCase{"DriveRoot", "C:\\b.ini", "C:\\", "b.ini", "C:\\"},
                      PartsCase{"DriveRootForwardSlash", "C:/b.ini", "C:/", "b.ini", "C:/"},
                      PartsCase{"DriveRelative", "C:b.ini", "C:", "b.ini", "C:"},
                      PartsCase{"CurrentDriveRoot", "\\b.ini", "\\", "b.ini", "\\"},
                      PartsCase{"Network", "\\\\server\\share\\b.ini", "\\\\server\\share\\", "b.ini",
                                "\\\\server\\share"},
                      PartsCase{"LongPathPrefix", "\\\\?\\C:\\b.ini", "\\\\?\\C:\\", "b.ini", "\\\\?\\C:\\"},
                      PartsCase{"EndsInSeparator", "cfg\\", "cfg\\", "", "cfg"},
                      PartsCase{"RepeatedSeparators", "C:\\a\\\\b.ini", "C:\\a\\\\", "b.ini", "C:\\a\\"}),
    CaseName<PartsCase>);

// A "\" is added only when the folder does not already end in a separator, and an existing "/" is
// kept as it is. An empty folder adds nothing, since "\b.ini" would mean the root of the current
// drive.
INSTANTIATE_TEST_SUITE_P(Windows, JoinPath,
                         ::testing::Values(JoinCase{"EmptyFolder", "", "b.ini", "b.ini"},
                                           JoinCase{"Folder", "cfg", "b.ini", "cfg\\b.ini"},
                                           JoinCase{"FolderWithBackslash", "cfg\\", "b.ini", "cfg\\b.ini"},
                                           JoinCase{"FolderWithSlash", "cfg/", "b.ini", "cfg/b.ini"},
                                           JoinCase{"DriveRoot", "C:\\", "b.ini", "C:\\b.ini"},
                                           JoinCase{"DriveRelative", "C:", "b.ini", "C:b.ini"},
                                           JoinCase{"CurrentFolder", ".", "b.ini", ".\\b.ini"}),
                         CaseName<JoinCase>);

// Absolute takes a drive letter, a colon and a separator, or two separators in front. "\x" still
// depends on the current drive and "C:x" on the current folder of C:, so neither counts; "1:\x"
// fails because a drive is a letter.
INSTANTIATE_TEST_SUITE_P(Windows, AbsolutePath,
                         ::testing::Values(AbsoluteCase{"DriveRoot", "C:\\x", true},
                                           AbsoluteCase{"DriveRootForwardSlash", "C:/x", true},
                                           AbsoluteCase{"LowerCaseDrive", "c:\\x", true},
                                           AbsoluteCase{"Network", "\\\\server\\share\\x", true},
                                           AbsoluteCase{"NetworkForwardSlashes", "//server/share/x", true},
                                           AbsoluteCase{"LongPathPrefix", "\\\\?\\C:\\x", true},
                                           AbsoluteCase{"CurrentDriveRoot", "\\x", false},
                                           AbsoluteCase{"DriveRelative", "C:x", false},
                                           AbsoluteCase{"NoDriveLetter", "1:\\x", false},
                                           AbsoluteCase{"Relative", "cfg\\x", false},
                                           AbsoluteCase{"Empty", "", false}),
                         CaseName<AbsoluteCase>);

// In the window a "/" is part of a name: "C:\cfg/b.ini" gives "C:\" here, where the general rule
// would give "C:\cfg/".
INSTANTIATE_TEST_SUITE_P(Windows, WindowFolderPart,
                         ::testing::Values(WindowFolderCase{"WindowsFile", u"C:\\cfg\\b.ini", u"C:\\cfg\\"},
                                           WindowFolderCase{"WindowsRoot", u"C:\\b.ini", u"C:\\"},
                                           WindowFolderCase{"WindowsDriveRelative", u"C:b.ini", u"C:"},
                                           WindowFolderCase{"ForwardSlashIsAName", u"C:\\cfg/b.ini", u"C:\\"},
                                           WindowFolderCase{"BareName", u"b.ini", u""},
                                           WindowFolderCase{"Empty", u"", u""}),
                         CaseName<WindowFolderCase>);

TEST(SplitFirstFolder, WalksEveryFolderAndLeavesTheLastPart) {
  std::string_view rest = "a\\\\b/c:d.ini";
  std::vector<std::string_view> folders;
  // Each call that returns true cuts one folder and its separator off the front of rest. The
  // doubled backslash gives an empty folder between "a" and "b", and the colon ends "c" as a slash
  // would. With no separator left in "d.ini" the call returns false and leaves rest alone, which
  // ends the loop.
  for (std::string_view folder; SplitFirstFolder(rest, folder);) folders.push_back(folder);
  EXPECT_EQ(folders, (std::vector<std::string_view>{"a", "", "b", "c"}));
  EXPECT_EQ(rest, "d.ini");
}

// The wide overload has to split at "/" and at the drive's colon just as the narrow one does, or
// the same path would get two names.
TEST(WideNamePart, FollowsTheSameRule) {
  EXPECT_EQ(NamePart(std::wstring_view(L"C:\\cfg/b.ini")), L"b.ini");
  EXPECT_EQ(NamePart(std::wstring_view(L"C:b.ini")), L"b.ini");
  EXPECT_EQ(NamePart(std::wstring_view(L"b.ini")), L"b.ini");
}

struct DeviceCase {
  const char* name;
  std::wstring path;
  bool device;
};

// A parameterised test of its own, since these names are checked as wide text and exist on Windows
// alone.
class DeviceName : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceName, IsToldFromAFileByItsLastPart) {
  EXPECT_EQ(IsDeviceName(GetParam().path), GetParam().device);
}

// The last part counts as a device whatever its case, extension, trailing space or colon, so
// "nul.txt" is one. Ports run from 1 to 9, with the superscript digit of "COM¹" taken as a 1, so
// "COM0" and "LPT10" are ordinary names. A device name used as a folder does not count, while a
// path under "\\.\" does by its prefix, though its last part is only "x".
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceName,
    ::testing::Values(DeviceCase{"Nul", L"NUL", true}, DeviceCase{"LowerCaseInAFolder", L"C:\\cfg\\nul", true},
                      DeviceCase{"WithExtension", L"C:\\cfg\\nul.txt", true},
                      DeviceCase{"TrailingSpace", L"NUL ", true}, DeviceCase{"TrailingColon", L"con:", true},
                      DeviceCase{"DriveRelative", L"C:NUL", true}, DeviceCase{"ForwardSlash", L"cfg/aux.ini", true},
                      DeviceCase{"Port", L"COM1", true}, DeviceCase{"Printer", L"lpt9.log", true},
                      DeviceCase{"SuperscriptPort", L"COM\u00B9", true},
                      DeviceCase{"ConsoleInput", L"conin$", true},
                      DeviceCase{"DeviceNamespace", L"\\\\.\\pipe\\x", true},
                      DeviceCase{"PortZero", L"COM0", false}, DeviceCase{"PortTen", L"LPT10", false},
                      DeviceCase{"LongerName", L"console.ini", false},
                      DeviceCase{"DeviceNamedFolder", L"C:\\nul\\b.ini", false},
                      DeviceCase{"File", L"C:\\cfg\\b.ini", false}, DeviceCase{"Empty", L"", false}),
    CaseName<DeviceCase>);

struct StreamCase {
  const char* name;
  const char* path;
  bool stream;
};

class DataStream : public ::testing::TestWithParam<StreamCase> {};

// A colon names a stream unless it belongs to the drive or ends a device name such as "con:".
TEST_P(DataStream, IsAColonAfterTheDrives) { EXPECT_EQ(NamesDataStream(GetParam().path), GetParam().stream); }

// The drive's colon is skipped after a "\\?\" prefix too, so "\\?\C:\x.ini" has no stream but
// "\\?\C:\cfg\x.ini:s" has one. A colon on a folder in the middle of the path counts as well, not
// just one in the last part.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataStream,
    ::testing::Values(StreamCase{"NamedStream", "notes.cfg:extra", true},
                      StreamCase{"InAFolder", "C:\\cfg\\notes.cfg:extra", true},
                      StreamCase{"DefaultStreamSpelledOut", "x.ini::$DATA", true},
                      StreamCase{"LongPathPrefix", "\\\\?\\C:\\cfg\\x.ini:s", true},
                      StreamCase{"OnAFolder", "C:\\cfg:s\\x.ini", true},
                      StreamCase{"DriveRoot", "C:\\cfg\\x.ini", false},
                      StreamCase{"DriveRelative", "c:x.ini", false},
                      StreamCase{"LongPathDrive", "\\\\?\\C:\\x.ini", false},
                      StreamCase{"ColonEndsADevice", "con:", false}, StreamCase{"Plain", "x.ini", false}),
    CaseName<StreamCase>);

}  // namespace

namespace {

// A folder name of 40 characters, so that eight of them make a path of over
// 330, past every limit of the Win32 path functions.
std::wstring LongTail() {
  // Each round adds 9 characters of "folder-0-", 31 of "x" and a backslash, 41 in all; eight
  // rounds and "device.cfg" make 338.
  std::wstring tail;
  for (int i = 0; i < 8; ++i) tail += L"folder-" + std::to_wstring(i) + L"-" + std::wstring(31, L'x') + L"\\";
  return tail + L"device.cfg";
}

// GetCurrentDirectoryW returns the length without the closing NUL, and resize cuts the buffer to
// it. On failure it returns 0, so the result is empty, which the caller asserts against.
std::wstring CurrentFolder() {
  std::wstring folder(MAX_PATH * 4, L'\0');
  folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  return folder;
}

// A path whose full form is 248 characters or more (a folder's limit) gets
// the prefix that lifts the limits on that full form, whether it was
// absolute, relative, with ".." in it, or on a network share; every other
// path stays exactly as given, devices and prefixed paths too.
TEST(LongPathForm, LongPathsGetThePrefixOnTheirFullForm) {
  const std::wstring tail = LongTail();
  // The tail alone must be past the limit, or the rows with long paths would not reach the
  // prefixing they are there to show.
  ASSERT_GT(tail.size(), 330u);
  std::wstring current = CurrentFolder();
  ASSERT_FALSE(current.empty());
  // A drive's root already ends in a backslash, as "C:\" does, and other folders do not; a second
  // one would make the expected path wrong.
  if (current.back() != L'\\') current += L'\\';
  struct Case {
    const char* name;
    std::wstring path;
    std::wstring expected;
  };
  // Windows takes a path after "\\?\" literally, so "/" and ".." have to be resolved before the
  // prefix goes on: "C:\skipped\..\" leaves just "C:\". A share trades its two leading backslashes
  // for "\\?\UNC\". A path already prefixed must not get a second prefix, and a short one keeps
  // even its "..".
  const std::vector<Case> cases = {
      {"absolute", L"C:\\" + tail, L"\\\\?\\C:\\" + tail},
      {"forward slashes", L"C:/" + tail, L"\\\\?\\C:\\" + tail},
      {"relative", tail, L"\\\\?\\" + current + tail},
      {"dot dot", L"C:\\skipped\\..\\" + tail, L"\\\\?\\C:\\" + tail},
      {"network share", L"\\\\server\\share\\" + tail, L"\\\\?\\UNC\\server\\share\\" + tail},
      {"already prefixed", L"\\\\?\\C:\\" + tail, L"\\\\?\\C:\\" + tail},
      {"short absolute", L"C:\\cfg\\device.cfg", L"C:\\cfg\\device.cfg"},
      {"short relative", L"device.cfg", L"device.cfg"},
      {"short with dot dot", L"C:\\cfg\\..\\device.cfg", L"C:\\cfg\\..\\device.cfg"},
      {"short network share", L"\\\\server\\share\\device.cfg", L"\\\\server\\share\\device.cfg"},
      {"device", L"\\\\.\\COM1", L"\\\\.\\COM1"},
      {"empty", L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(LongPathForm(c.path), c.expected) << c.name;
}

// UTF-8 in, the same wide path out, prefixed when long, as WidePath refuses
// what is not UTF-8.
TEST(LongPathForm, WideFilePathConvertsThenPrefixes) {
  std::wstring wide;
  // The bytes CE B1 are the UTF-8 form of U+03B1, so two narrow characters become one wide one. A
  // path this short gets no prefix.
  ASSERT_TRUE(WideFilePath("C:\\cfg\\\xCE\xB1.cfg", wide));
  EXPECT_EQ(wide, L"C:\\cfg\\\u03B1.cfg");
  const std::wstring tail = LongTail();
  // The tail is plain ASCII, so copying it character by character into a narrow string gives valid
  // UTF-8.
  ASSERT_TRUE(WideFilePath("C:\\" + std::string(tail.begin(), tail.end()), wide));
  EXPECT_EQ(wide, L"\\\\?\\C:\\" + tail);
  // The byte FF cannot occur in UTF-8, so the conversion reports failure and does not put a
  // substitute character into a file name.
  EXPECT_FALSE(WideFilePath("C:\\\xFF.cfg", wide));
}

}  // namespace
