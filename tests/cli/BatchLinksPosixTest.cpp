// Symbolic links inside a walked folder, planted by another user: root walks
// folders that others can write, so such a link must never make root read or
// rewrite a file outside the tree. Without --follow-links every link met in a
// walk is skipped with a line (exit status 0); with it, links to files are
// read and links to folders still skipped. Each case runs the real program as
// root over links owned by the unprivileged user, and again as that user.
// A link put in place of a file or folder after the walk cannot be set up on
// time from outside; the program's system calls show that each walked file
// is opened from its walked folder through no link, which the file layer's
// own tests (InputBeneathPosixTest.cpp) hold to that.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../codec/SyscallTrace.h"
#include "CaseNames.h"
#include "ProgramRunner.h"
#include "SmallFilesystem.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {

const Bytes kSecret = ToBytes("[Root]\nPassword=only-root-may-read-this\n");

enum class LinkTo { FileOutside, FileInside, Folder, Nothing };
enum class Mode { OutputDir, InPlace, NamedFiles };
// What the link's output under --output-dir holds afterwards.
enum class Written { Nothing, Secret, Plain };

// The one line expected on standard error: {link} and {ok} stand for the
// paths of tree/link.ini and tree/ok.ini. A line ending in "*" only starts so:
// the rest is the output side's to word.
constexpr char kSkipped[] = "cfgcodec: {link}: is a symbolic link; skipped (give --follow-links to read links to files)";
constexpr char kFolderSkipped[] =
    "cfgcodec: {link}: is a symbolic link to a folder; skipped (links to folders are not walked)";
constexpr char kMissing[] = "cfgcodec: {link}: cannot read the input: No such file or directory";
constexpr char kOutputRefused[] = "cfgcodec: {link}: *";
constexpr char kTwice[] = "cfgcodec: {ok}: is the output of both {link} and {ok}";

struct LinkCase {
  const char* name;
  LinkTo link;
  Mode mode;
  bool followLinks;
  int status;
  const char* line;  // nullptr: nothing on standard error
  Written written;
  bool okEncoded = true;  // tree/ok.ini was done (in place: now encoded)
};

const LinkCase kLinkCases[] = {
    {"file_outside_output_dir", LinkTo::FileOutside, Mode::OutputDir, false, 0, kSkipped, Written::Nothing},
    {"file_inside_output_dir", LinkTo::FileInside, Mode::OutputDir, false, 0, kSkipped, Written::Nothing},
    {"folder_output_dir", LinkTo::Folder, Mode::OutputDir, false, 0, kSkipped, Written::Nothing},
    {"dangling_output_dir", LinkTo::Nothing, Mode::OutputDir, false, 0, kSkipped, Written::Nothing},
    {"file_outside_in_place", LinkTo::FileOutside, Mode::InPlace, false, 0, kSkipped, Written::Nothing},
    {"file_inside_in_place", LinkTo::FileInside, Mode::InPlace, false, 0, kSkipped, Written::Nothing},
    {"folder_in_place", LinkTo::Folder, Mode::InPlace, false, 0, kSkipped, Written::Nothing},
    {"dangling_in_place", LinkTo::Nothing, Mode::InPlace, false, 0, kSkipped, Written::Nothing},
    // --follow-links: the caller asked for links to files to be read.
    {"follow_file_outside_output_dir", LinkTo::FileOutside, Mode::OutputDir, true, 0, nullptr, Written::Secret},
    {"follow_file_inside_output_dir", LinkTo::FileInside, Mode::OutputDir, true, 0, nullptr, Written::Plain},
    {"follow_folder_output_dir", LinkTo::Folder, Mode::OutputDir, true, 0, kFolderSkipped, Written::Nothing},
    {"follow_dangling_output_dir", LinkTo::Nothing, Mode::OutputDir, true, 1, kMissing, Written::Nothing},
    // The output side refuses to write through another user's link to root's
    // file, and the unprivileged user may not write root's file.
    {"follow_file_outside_in_place", LinkTo::FileOutside, Mode::InPlace, true, 1, kOutputRefused, Written::Nothing},
    // The link and ok.ini are one file: it would be encoded twice.
    {"follow_file_inside_in_place", LinkTo::FileInside, Mode::InPlace, true, 2, kTwice, Written::Nothing, false},
    {"follow_folder_in_place", LinkTo::Folder, Mode::InPlace, true, 0, kFolderSkipped, Written::Nothing},
    {"follow_dangling_in_place", LinkTo::Nothing, Mode::InPlace, true, 1, kMissing, Written::Nothing},
    // A link named on the command line is the caller's choice: it is read.
    {"named_link_to_a_file_outside", LinkTo::FileOutside, Mode::NamedFiles, false, 0, nullptr, Written::Secret},
};

enum class User { Root, Unprivileged };

class CliBatchLinks : public ::testing::TestWithParam<std::tuple<LinkCase, User>> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the links belong to another user (lchown)";
    // The unprivileged user must reach everything but may write only work/
    // and tree/, which it owns.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    fs::create_directories(victims);
    WriteBytes(secret, kSecret);
    ASSERT_EQ(::chmod(secret.c_str(), 0644), 0);
    for (const std::string& folder : {work, tree}) {
      fs::create_directories(folder);
      ASSERT_EQ(::chown(folder.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    }
    WriteBytes(ok, kBoardPlain);
    ASSERT_EQ(::chown(ok.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    ASSERT_EQ(::chmod(ok.c_str(), 0644), 0);
  }

  // The link, owned by the unprivileged user as if that user had put it there.
  void PlantLink(LinkTo kind) {
    switch (kind) {
      case LinkTo::FileOutside: linkTarget = secret; break;
      case LinkTo::FileInside: linkTarget = "ok.ini"; break;
      case LinkTo::Folder: linkTarget = victims; break;
      case LinkTo::Nothing: linkTarget = "missing.ini"; break;
    }
    ASSERT_EQ(::symlink(linkTarget.c_str(), link.c_str()), 0) << std::strerror(errno);
    ASSERT_EQ(::lchown(link.c_str(), kUnprivilegedId, kUnprivilegedId), 0) << std::strerror(errno);
  }

  // Runs cfgcodec as `user`; the unprivileged run happens in a child that
  // switched to that user, which reports the status and standard error back.
  RunResult Run(User user, const std::vector<std::string>& args) {
    if (user == User::Root) return RunCfgcodec(args);
    int report[2];
    if (::pipe(report) != 0) throw std::runtime_error("pipe failed");
    const SmallFilesystemOutcome outcome = RunAsUnprivileged([&]() -> std::string {
      ::close(report[0]);
      const RunResult r = RunCfgcodec(args);
      const std::string text = std::to_string(r.status) + "\n" + r.err;
      const bool sent = ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
      return sent ? "" : "cannot report the run";
    });
    ::close(report[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    if (!outcome.available) throw std::runtime_error("cannot run as the unprivileged user: " + outcome.failure);
    if (!outcome.failure.empty()) throw std::runtime_error(outcome.failure);
    RunResult r;
    const std::size_t end = text.find('\n');
    if (end == std::string::npos) throw std::runtime_error("no report from the unprivileged run");
    r.status = std::stoi(text.substr(0, end));
    r.err = text.substr(end + 1);
    return r;
  }

  std::string Expanded(std::string text) const {
    for (const auto& [name, path] : {std::pair<std::string, std::string>{"{link}", link}, {"{ok}", ok}})
      for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), path);
    return text;
  }

  TempDir dir;
  const std::string victims = dir.file("victims"), secret = dir.file("victims/secret.ini");
  const std::string work = dir.file("work"), out = dir.file("work/out");
  const std::string tree = dir.file("tree"), ok = dir.file("tree/ok.ini"), link = dir.file("tree/link.ini");
  std::string linkTarget;
};

TEST_P(CliBatchLinks, NothingOutsideTheTreeIsReadOrWrittenUnlessAsked) {
  const auto& [c, user] = GetParam();
  PlantLink(c.link);
  std::vector<std::string> args{"encode"};
  if (c.followLinks) args.push_back("--follow-links");
  switch (c.mode) {
    case Mode::OutputDir: args.insert(args.end(), {"-r", "--output-dir", out, tree}); break;
    case Mode::InPlace: args.insert(args.end(), {"--in-place", "-r", tree}); break;
    case Mode::NamedFiles: args.insert(args.end(), {"--output-dir", out, ok, link}); break;
  }
  const RunResult r = Run(user, args);

  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.line == nullptr) {
    EXPECT_EQ(r.err, "");
  } else {
    const std::vector<std::string> lines = Lines(r.err);
    EXPECT_EQ(lines.size(), 1u) << r.err;
    const std::string line = lines.empty() ? std::string() : lines.front();
    const std::string expected = Expanded(c.line);
    if (expected.ends_with("*"))
      EXPECT_TRUE(line.starts_with(expected.substr(0, expected.size() - 1))) << r.err;
    else
      EXPECT_EQ(line, expected);
  }

  // The victim and the link are as they were.
  EXPECT_EQ(ReadBytes(secret), kSecret);
  EXPECT_EQ(FolderEntries(victims), std::vector<std::string>{"secret.ini"});
  std::error_code error;
  EXPECT_TRUE(fs::is_symlink(link, error));
  EXPECT_EQ(fs::read_symlink(link, error).string(), linkTarget);

  const Bytes encodedPlain = LibraryEncode(kBoardPlain, BuiltInScrambleKey());
  if (c.mode == Mode::InPlace) {
    EXPECT_EQ(ReadBytes(ok), c.okEncoded ? encodedPlain : kBoardPlain);
    EXPECT_FALSE(fs::exists(out));
    return;
  }
  EXPECT_EQ(ReadBytes(ok), kBoardPlain);
  EXPECT_EQ(ReadBytes(out + "/ok.ini"), encodedPlain);
  switch (c.written) {
    case Written::Nothing: EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"ok.ini"}); break;
    case Written::Secret: EXPECT_EQ(ReadBytes(out + "/link.ini"), LibraryEncode(kSecret, BuiltInScrambleKey())); break;
    case Written::Plain: EXPECT_EQ(ReadBytes(out + "/link.ini"), encodedPlain); break;
  }
}

// --skip-encoded reads each file before it is done: that read too goes
// through the one descriptor opened from the walked folder.
TEST(CliBatchLinksTrace, EachWalkedFileIsOpenedFromItsFolderThroughNoLink) {
  if (!StraceAvailable()) GTEST_SKIP() << "strace (package strace) is needed";
  TempDir dir;
  const std::string root = fs::canonical(dir.path()).string(), tree = root + "/tree";
  fs::create_directories(tree + "/sub");
  WriteBytes(tree + "/a.ini", kBoardPlain);
  WriteBytes(tree + "/sub/b.ini", kBoardPlain);
  const std::string log = root + "/trace.log";
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -e trace=open,openat,openat2 -o '" +
                              log + "' '" CFGCODEC_PROGRAM "' encode --skip-encoded -r --output-dir '" + root +
                              "/out' '" + tree + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::set<std::string> beneath;
  for (const TracedCall& call : ReadTrace(log)) {
    const std::vector<std::string> quoted = QuotedArguments(call);
    if (quoted.empty()) continue;
    if (call.name == "openat2" && call.succeeded && FirstDescriptorPath(call) == tree &&
        call.text.find("RESOLVE_NO_SYMLINKS") != std::string::npos)
      beneath.insert(quoted.front());
    else if (quoted.front().starts_with(tree + "/") && call.text.find("O_DIRECTORY") == std::string::npos)
      ADD_FAILURE() << "a walked file opened by its path: " << call.name << call.text;
  }
  EXPECT_EQ(beneath, (std::set<std::string>{"a.ini", "sub/b.ini"}));
}

std::string LinkCaseName(const ::testing::TestParamInfo<std::tuple<LinkCase, User>>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == User::Root ? "_as_root" : "_as_unprivileged");
}

INSTANTIATE_TEST_SUITE_P(Cases, CliBatchLinks,
                         ::testing::Combine(::testing::ValuesIn(kLinkCases),
                                            ::testing::Values(User::Root, User::Unprivileged)),
                         LinkCaseName);

}  // namespace
