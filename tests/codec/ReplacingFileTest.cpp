// How an output takes the place of what stands at its name: links followed
// or refused, files the caller may not write left alone, and a replaced file
// keeping its owner, attributes, ACLs and other names; no temporary file is
// left or exposed along the way; a file read to be written back and an
// in-place rewrite of it take turns.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "CaseNames.h"
#include "SmallFilesystem.h"
#include "SyscallTrace.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "ReplacingFile.h"
#include "StreamCodec.h"
#include "cfgcodec/platform/TemporaryFiles.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kKey = 0x600DCAFEu;
const Bytes kPlain = ToBytes("[Board]\nName=X1\n");
const Bytes kOld = ToBytes("the earlier output\n");

struct stat StatOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) st.st_ino = 0;
  return st;
}

std::string Describe(const CodecResult& r) {
  return std::string(DescribeStatus(r.status)) + " (status " +
         std::to_string(static_cast<int>(r.status)) + ", error " + std::to_string(r.systemError) + ")";
}

// The encoded form of kPlain, as a successful encode writes it.
Bytes EncodedPlain(const TempDir& dir) {
  const std::string in = dir.file(".reference-in"), out = dir.file(".reference-out");
  WriteBytes(in, kPlain);
  EXPECT_TRUE(EncodeConfigFile(in.c_str(), out.c_str(), kKey));
  Bytes encoded = ReadBytes(out);
  fs::remove(in);
  fs::remove(out);
  return encoded;
}

std::string Command(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

// A scratch folder the unprivileged user owns, with the plain input in it.
class SharedScratch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chown(dir.path().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    WriteBytes(input, kPlain);
    ASSERT_EQ(::chmod(input.c_str(), 0644), 0);
    encoded = EncodedPlain(dir);
  }

  // A folder under the scratch folder with the given owner and mode.
  std::string Folder(const std::string& name, uid_t owner, mode_t mode) const {
    const std::string path = dir.file(name);
    fs::create_directory(path);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }

  // A file holding kOld with the given owner and mode.
  static void OldFile(const std::string& path, uid_t owner, mode_t mode) {
    WriteBytes(path, kOld);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  }

  // Encodes the input to `output`, as the unprivileged user when asked.
  std::string EncodeAs(bool unprivileged, const std::string& output, CodecResult& result) {
    if (!unprivileged) {
      result = TransformFile(Direction::Encode, input.c_str(), output.c_str(), kKey);
      return "";
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe";
    // The status and the system's error cross the pipe as two plain numbers.
    const SmallFilesystemOutcome outcome = RunAsUnprivileged([&]() -> std::string {
      const CodecResult r = TransformFile(Direction::Encode, input.c_str(), output.c_str(), kKey);
      const int sent[2] = {static_cast<int>(r.status), r.systemError};
      return ::write(pipeFds[1], sent, sizeof sent) == sizeof sent ? "" : "cannot report";
    });
    ::close(pipeFds[1]);
    int received[2] = {};
    const bool got = ::read(pipeFds[0], received, sizeof received) == sizeof received;
    ::close(pipeFds[0]);
    if (got) result = {static_cast<CodecStatus>(received[0]), received[1]};
    if (!outcome.available) return "skip: " + outcome.failure;
    if (!outcome.failure.empty()) return outcome.failure;
    return got ? "" : "no result from the child";
  }

  TempDir dir;
  std::string input = dir.file("plain.ini");
  Bytes encoded;
};

// ---------------------------------------------------------------------------
// A link at the output's name: a link to a regular file, or to nothing yet, is
// followed and kept; a link to anything else is refused like what it names.

struct LinkCase {
  const char* name;
  // Makes the output link under `dir`; returns the file that should get the
  // content, or "" when the output must be refused.
  std::string (*make)(const TempDir& dir, const std::string& output);
  CodecStatus status;
  int error;
};

const LinkCase kLinkCases[] = {
    {"to_a_file",
     [](const TempDir& d, const std::string& out) {
       WriteBytes(d.file("victim"), kOld);
       fs::create_symlink(d.file("victim"), out);
       return d.file("victim");
     },
     CodecStatus::Success, 0},
    {"to_nothing_yet",
     [](const TempDir& d, const std::string& out) {
       fs::create_symlink(d.file("new.cfg"), out);
       return d.file("new.cfg");
     },
     CodecStatus::Success, 0},
    {"relative_chain",
     [](const TempDir& d, const std::string& out) {
       fs::create_directory(d.file("sub"));
       WriteBytes(d.file("sub/victim"), kOld);
       fs::create_symlink("victim", d.file("sub/middle"));
       fs::create_symlink("sub/middle", out);
       return d.file("sub/victim");
     },
     CodecStatus::Success, 0},
    {"to_a_fifo",
     [](const TempDir& d, const std::string& out) {
       fs::create_symlink(d.makeSpecialFiles().front(), out);
       return std::string();
     },
     CodecStatus::OutputNotRegular, 0},
    {"to_a_device",
     [](const TempDir& d, const std::string& out) {
       const auto special = d.makeSpecialFiles();
       // Without the right to make a device, the fifo stands in.
       fs::create_symlink(special.back(), out);
       return std::string();
     },
     CodecStatus::OutputNotRegular, 0},
    {"to_a_folder",
     [](const TempDir& d, const std::string& out) {
       fs::create_directory(d.file("folder"));
       fs::create_directory_symlink(d.file("folder"), out);
       return std::string();
     },
     CodecStatus::OutputNotWritable, EISDIR},
    {"loop",
     [](const TempDir& d, const std::string& out) {
       fs::create_symlink(out, d.file("other"));
       fs::create_symlink(d.file("other"), out);
       return std::string();
     },
     CodecStatus::OutputNotWritable, ELOOP},
};

class LinkAtOutput : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkAtOutput, IsFollowedToAFileAndRefusedOtherwise) {
  const LinkCase& c = GetParam();
  TempDir dir;
  const std::string input = dir.file("plain.ini");
  WriteBytes(input, kPlain);
  const Bytes encoded = EncodedPlain(dir);
  const std::string output = dir.file("out.cfg");
  const std::string receiver = c.make(dir, output);
  const fs::path linkTarget = fs::read_symlink(output);
  const std::vector<std::string> before = dir.entries();

  const CodecResult r = TransformFile(Direction::Encode, input.c_str(), output.c_str(), kKey);
  EXPECT_EQ(r.status, c.status) << Describe(r);
  EXPECT_EQ(r.systemError, c.error) << Describe(r);
  ASSERT_TRUE(fs::is_symlink(output)) << "the link itself was replaced";
  EXPECT_EQ(fs::read_symlink(output), linkTarget);
  if (receiver.empty()) {
    EXPECT_EQ(dir.entries(), before);
  } else {
    EXPECT_EQ(ReadBytes(receiver), encoded);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkAtOutput, ::testing::ValuesIn(kLinkCases), CaseName<LinkCase>);

// In a sticky, world-writable folder a link is followed only when the caller
// or the folder's owner made it, whatever the system's own setting.
struct ProtectedLinkCase {
  const char* name;
  mode_t folderMode;
  uid_t linkOwner;
  bool followed;
};

const ProtectedLinkCase kProtectedLinkCases[] = {
    {"sticky_shared_folder_someone_elses_link", 01777, kUnprivilegedId, false},
    {"sticky_shared_folder_own_link", 01777, 0, true},
    {"shared_folder_without_sticky_bit", 0777, kUnprivilegedId, true},
    {"sticky_folder_not_world_writable", 01755, kUnprivilegedId, true},
};

class ProtectedLink : public ::testing::TestWithParam<ProtectedLinkCase> {};

TEST_P(ProtectedLink, FollowsOnlyWhereTheKernelRuleAllows) {
  const ProtectedLinkCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  TempDir dir;
  const std::string input = dir.file("plain.ini");
  WriteBytes(input, kPlain);
  const Bytes encoded = EncodedPlain(dir);
  const std::string shared = dir.file("shared");
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
  // The file named is the link owner's own, so that only the folder's rule
  // decides here (TrapLink covers whose files a link may name).
  const std::string victim = dir.file("victim");
  WriteBytes(victim, kOld);
  ASSERT_EQ(::chown(victim.c_str(), c.linkOwner, c.linkOwner), 0);
  const std::string link = shared + "/out.cfg";
  fs::create_symlink(victim, link);
  ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

  const CodecResult r = TransformFile(Direction::Encode, input.c_str(), link.c_str(), kKey);
  if (c.followed) {
    EXPECT_TRUE(r.ok()) << Describe(r);
    EXPECT_EQ(ReadBytes(victim), encoded);
  } else {
    EXPECT_EQ(r.status, CodecStatus::OutputNotWritable) << Describe(r);
    EXPECT_EQ(r.systemError, EACCES);
    EXPECT_EQ(ReadBytes(victim), kOld);
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(FolderEntries(shared), std::vector<std::string>{"out.cfg"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ProtectedLink, ::testing::ValuesIn(kProtectedLinkCases),
                         CaseName<ProtectedLinkCase>);

// A link at an output's name is followed only when it cannot be a trap: it is
// the caller's or root's, or it names an existing file of its own owner's.
// Otherwise a user could plant a link where a more privileged writer (root
// running a script over the user's folder) writes, and choose which file that
// writer creates or replaces. Run as root and as the unprivileged user, with
// links of root's, of that user's and of a third user's.
constexpr uid_t kRootId = 0;
constexpr uid_t kThirdUser = kUnprivilegedId - 1;

enum class Named { Nothing, LinkOwnersFile, CallersFile, RootsFile };

struct TrapLinkCase {
  const char* name;
  bool unprivileged;  // the encode runs as the unprivileged user
  uid_t linkOwner;
  Named named;
  bool chained;  // the link names a second link of the same owner, which names the file
  CodecStatus expected;
};

const TrapLinkCase kTrapLinkCases[] = {
    {"root_through_users_dangling_link", false, kUnprivilegedId, Named::Nothing, false,
     CodecStatus::OutputLinkDangling},
    {"root_through_users_link_to_roots_file", false, kUnprivilegedId, Named::RootsFile, false,
     CodecStatus::OutputLinkForeign},
    {"root_through_users_chain_to_roots_file", false, kUnprivilegedId, Named::RootsFile, true,
     CodecStatus::OutputLinkForeign},
    {"root_through_users_link_to_users_file", false, kUnprivilegedId, Named::LinkOwnersFile, false,
     CodecStatus::Success},
    {"root_through_users_chain_to_users_file", false, kUnprivilegedId, Named::LinkOwnersFile, true,
     CodecStatus::Success},
    {"root_through_own_dangling_link", false, kRootId, Named::Nothing, false, CodecStatus::Success},
    {"user_through_own_dangling_link", true, kUnprivilegedId, Named::Nothing, false, CodecStatus::Success},
    {"user_through_roots_link_to_own_file", true, kRootId, Named::CallersFile, false, CodecStatus::Success},
    {"user_through_third_users_dangling_link", true, kThirdUser, Named::Nothing, false,
     CodecStatus::OutputLinkDangling},
    {"user_through_third_users_link_to_own_file", true, kThirdUser, Named::CallersFile, false,
     CodecStatus::OutputLinkForeign},
    {"user_through_third_users_link_to_their_file", true, kThirdUser, Named::LinkOwnersFile, false,
     CodecStatus::Success},
};

class TrapLink : public SharedScratch, public ::testing::WithParamInterface<TrapLinkCase> {};

TEST_P(TrapLink, IsFollowedOnlyWhenItCannotBeATrap) {
  const TrapLinkCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links and files other owners";
  // The links lie in a folder of the link owner's that everyone may write
  // (not sticky, so the kernel's folder rule has no say).
  const std::string links = Folder("links", c.linkOwner, 0777);
  const std::string files = Folder("files", kRootId, 0777);
  const std::string target = files + "/target.cfg";
  const uid_t callerId = c.unprivileged ? kUnprivilegedId : kRootId;
  if (c.named != Named::Nothing) {
    const uid_t fileOwner = c.named == Named::LinkOwnersFile ? c.linkOwner
                            : c.named == Named::CallersFile  ? callerId
                                                             : kRootId;
    OldFile(target, fileOwner, 0666);
  }
  const std::string output = links + "/out.cfg";
  std::string first = target;
  if (c.chained) {
    first = links + "/middle";
    fs::create_symlink(target, first);
    ASSERT_EQ(::lchown(first.c_str(), c.linkOwner, c.linkOwner), 0);
  }
  fs::create_symlink(first, output);
  ASSERT_EQ(::lchown(output.c_str(), c.linkOwner, c.linkOwner), 0);

  CodecResult r;
  const std::string ran = EncodeAs(c.unprivileged, output, r);
  if (ran.starts_with("skip: ")) GTEST_SKIP() << ran;
  ASSERT_EQ(ran, "");

  EXPECT_EQ(r.status, c.expected) << Describe(r);
  EXPECT_TRUE(fs::is_symlink(output)) << "the link itself was replaced";
  if (c.expected == CodecStatus::Success) {
    EXPECT_EQ(ReadBytes(target), encoded);
  } else if (c.named == Named::Nothing) {
    EXPECT_FALSE(fs::exists(target)) << "a file was created through the link";
  } else {
    EXPECT_EQ(ReadBytes(target), kOld);
  }
  EXPECT_EQ(FolderEntries(files), c.named == Named::Nothing && c.expected != CodecStatus::Success
                                      ? std::vector<std::string>{}
                                      : std::vector<std::string>{"target.cfg"});
}

INSTANTIATE_TEST_SUITE_P(Cases, TrapLink, ::testing::ValuesIn(kTrapLinkCases), CaseName<TrapLinkCase>);

// /proc's links name open files rather than paths: a deleted file's link
// reads "/path (deleted)", which must not become a new file of that name.
TEST(ProcLinkAtOutput, IsNotFollowed) {
  TempDir dir;
  const std::string input = dir.file("plain.ini");
  WriteBytes(input, kPlain);
  const std::string held = dir.file("held.cfg");
  WriteBytes(held, kOld);
  const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::unlink(held.c_str()), 0);
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  const CodecResult r = TransformFile(Direction::Encode, input.c_str(), name.c_str(), kKey);
  ::close(fd);
  EXPECT_EQ(r.status, CodecStatus::OutputLinkMagic) << Describe(r);
  EXPECT_EQ(FolderEntries(dir.path().string()), std::vector<std::string>{"plain.ini"});
}

// ---------------------------------------------------------------------------
// Who may replace what. A file is replaced only where the caller could have
// opened it for writing; where it can, the file keeps its owner, group and
// mode, by rename when the new file can carry them and in place otherwise.

struct PermissionCase {
  const char* name;
  bool unprivileged;  // the encode runs as the unprivileged user
  uid_t folderOwner;
  mode_t folderMode;
  uid_t fileOwner;
  mode_t fileMode;
  bool replaced;  // false: refused with EACCES and left as it was
  bool inPlace;   // the file keeps its inode
};

constexpr uid_t kRoot = 0;
constexpr uid_t kUser = kUnprivilegedId;

const PermissionCase kPermissionCases[] = {
    {"own_read_only_file", true, kUser, 0755, kUser, 0444, false, false},
    {"roots_read_only_file_in_own_folder", true, kUser, 0755, kRoot, 0444, false, false},
    {"roots_read_only_file_as_root", false, kUser, 0755, kRoot, 0444, true, false},
    {"own_file_by_rename", true, kUser, 0755, kUser, 0640, true, false},
    {"users_file_as_root_keeps_its_owner", false, kUser, 0755, kUser, 0640, true, false},
    {"own_file_in_read_only_folder", true, kUser, 0555, kUser, 0644, true, true},
    {"roots_writable_file_in_shared_folder", true, kRoot, 0777, kRoot, 0666, true, true},
    {"roots_writable_file_in_sticky_folder", true, kRoot, 01777, kRoot, 0666, true, true},
};

class WhoMayReplace : public SharedScratch,
                      public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(WhoMayReplace, RefusesWhatCannotBeWrittenAndKeepsOwnerAndMode) {
  const PermissionCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up other users' files";
  const std::string folder = Folder("folder", c.folderOwner, 0755);
  const std::string output = folder + "/out.cfg";
  OldFile(output, c.fileOwner, c.fileMode);
  ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
  const struct stat before = StatOf(output);

  CodecResult r;
  const std::string ran = EncodeAs(c.unprivileged, output, r);
  if (ran.starts_with("skip: ")) GTEST_SKIP() << ran;
  ASSERT_EQ(ran, "");

  const struct stat after = StatOf(output);
  if (!c.replaced) {
    EXPECT_EQ(r.status, CodecStatus::OutputNotWritable) << Describe(r);
    EXPECT_EQ(r.systemError, EACCES);
    EXPECT_EQ(ReadBytes(output), kOld);
  } else {
    EXPECT_TRUE(r.ok()) << Describe(r);
    EXPECT_EQ(ReadBytes(output), encoded);
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace) << "replaced in place or by rename";
  }
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"out.cfg"});
}

INSTANTIATE_TEST_SUITE_P(Cases, WhoMayReplace, ::testing::ValuesIn(kPermissionCases),
                         CaseName<PermissionCase>);

TEST_F(SharedScratch, MissingOutputInAFolderThatCannotBeWrittenFails) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up the folder";
  const std::string folder = Folder("folder", kUser, 0555);
  CodecResult r;
  const std::string ran = EncodeAs(true, folder + "/out.cfg", r);
  if (ran.starts_with("skip: ")) GTEST_SKIP() << ran;
  ASSERT_EQ(ran, "");
  EXPECT_EQ(r.status, CodecStatus::OutputNotWritable) << Describe(r);
  EXPECT_EQ(r.systemError, EACCES);
  EXPECT_TRUE(FolderEntries(folder).empty());
}

TEST_F(SharedScratch, OtherNamesOfAHardLinkedFileSeeTheNewContent) {
  const std::string output = dir.file("out.cfg"), other = dir.file("other-name.cfg");
  WriteBytes(output, kOld);
  fs::create_hard_link(output, other);
  const ino_t inode = StatOf(output).st_ino;
  const CodecResult r = TransformFile(Direction::Encode, input.c_str(), output.c_str(), kKey);
  ASSERT_TRUE(r.ok()) << Describe(r);
  EXPECT_EQ(StatOf(output).st_ino, inode);
  EXPECT_EQ(ReadBytes(other), encoded);
  EXPECT_EQ(fs::hard_link_count(output), 2u);
}

TEST_F(SharedScratch, HardLinkedFileEncodedOntoItselfRoundTrips) {
  const std::string file = dir.file("both.ini"), other = dir.file("also.ini");
  WriteBytes(file, RandomBytes(3 * 1024 * 1024 + 3, 9));  // several chunks
  const Bytes original = ReadBytes(file);
  fs::create_hard_link(file, other);
  ASSERT_TRUE(EncodeConfigFile(file.c_str(), file.c_str(), kKey));
  ASSERT_TRUE(DecodeConfigFile(other.c_str(), other.c_str(), kKey));
  EXPECT_EQ(ReadBytes(file), original);
}

// Extended attributes and ACLs go over to the new file; where one cannot, the
// file is rewritten in place, so they stay either way.
TEST_F(SharedScratch, ExtendedAttributesAndAclsAreKept) {
  const std::string output = dir.file("out.cfg");
  WriteBytes(output, kOld);
  ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
  const char note[] = "board 7";
  if (::setxattr(output.c_str(), "user.cfgcodec.note", note, sizeof note, 0) != 0)
    GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
  const std::string quoted = "'" + output + "'";
  ASSERT_EQ(std::system(("setfacl -m u:" + std::to_string(kUnprivilegedId) + ":rw,m::r " + quoted)
                            .c_str()),
            0)
      << "setfacl (package acl) is needed";
  const std::string acl = Command("getfacl -cpn " + quoted + " 2>&1");
  const std::string attributes = Command("getfattr -d -m - " + quoted + " 2>&1");
  const mode_t mode = StatOf(output).st_mode;

  const CodecResult r = TransformFile(Direction::Encode, input.c_str(), output.c_str(), kKey);
  ASSERT_TRUE(r.ok()) << Describe(r);
  EXPECT_EQ(ReadBytes(output), encoded);
  EXPECT_EQ(Command("getfacl -cpn " + quoted + " 2>&1"), acl);
  EXPECT_EQ(Command("getfattr -d -m - " + quoted + " 2>&1"), attributes);
  EXPECT_EQ(StatOf(output).st_mode, mode);
  EXPECT_NE(acl.find("user:" + std::to_string(kUnprivilegedId) + ":rw"), std::string::npos) << acl;
}

// A default ACL of the folder gives new files an ACL: a replaced file that
// had none must not gain one.
TEST_F(SharedScratch, ReplacedFileGainsNoAclFromItsFolder) {
  const std::string folder = Folder("acl-folder", kRoot, 0755);
  const std::string output = folder + "/out.cfg";
  WriteBytes(output, kOld);
  ASSERT_EQ(::chmod(output.c_str(), 0600), 0);
  if (std::system(("setfacl -d -m u:" + std::to_string(kUnprivilegedId) + ":rw '" + folder + "'").c_str()) != 0)
    GTEST_SKIP() << "no default ACLs here";
  const CodecResult r = TransformFile(Direction::Encode, input.c_str(), output.c_str(), kKey);
  ASSERT_TRUE(r.ok()) << Describe(r);
  EXPECT_EQ(::getxattr(output.c_str(), "system.posix_acl_access", nullptr, 0), -1);
  EXPECT_EQ(StatOf(output).st_mode & 07777, 0600u);
}

// ---------------------------------------------------------------------------
// Early refusals: what can be known before the content is written is refused
// before it is written.

TEST(EarlyRefusal, EmptyOutputNameFailsBeforeWriting) {
  TempDir dir;
  const std::string input = dir.file("plain.ini");
  WriteBytes(input, kPlain);
  const CodecResult r = TransformFile(Direction::Encode, input.c_str(), "", kKey);
  EXPECT_EQ(r.status, CodecStatus::OutputNotWritable) << Describe(r);
  EXPECT_EQ(r.systemError, ENOENT);
  ReplacingFile output;
  EXPECT_FALSE(output.Open(""));
}

TEST(EarlyRefusal, PrivateCopyOverSomeoneElsesFileInStickyFolderFailsAtOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up the folder";
  TempDir dir;
  const std::string sticky = dir.file("sticky");
  fs::create_directory(sticky);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string copy = sticky + "/cfg.ini.IAE";
  WriteBytes(copy, kOld);
  ASSERT_EQ(::chmod(copy.c_str(), 0666), 0);
  const SmallFilesystemOutcome outcome = RunAsUnprivileged([&]() -> std::string {
    ReplacingFile output;
    if (output.Open(copy.c_str(), OutputRole::PrivateCopy)) return "opened";
    return output.error() == EACCES ? "" : "error " + std::to_string(output.error());
  });
  if (!outcome.available) GTEST_SKIP() << outcome.failure;
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(ReadBytes(copy), kOld);
}

// ---------------------------------------------------------------------------
// Temporary files: owner-only from the start, gone when the process is
// interrupted, and named only for the moment of the rename.

// The named temporary file is used where /proc is missing: hide it.
SmallFilesystemOutcome WithoutProc(const std::function<std::string()>& check) {
  return RunInPrivateMounts(
      []() -> std::string {
        if (::mount("none", "/proc", "tmpfs", 0, "size=4k") != 0)
          return std::string("hiding /proc: ") + std::strerror(errno);
        return "";
      },
      check);
}

std::vector<std::string> Temporaries(const TempDir& dir) {
  std::vector<std::string> found;
  for (const std::string& name : dir.entries())
    if (name.starts_with(".cfgcodec-")) found.push_back(name);
  return found;
}

// Where /proc does not show the umask either, the new file's mode is learnt
// without setting the process's umask, and nothing is left of the learning.
TEST(NamedTemporaryFile, IsOwnerOnlyWhileWrittenAndTheResultFollowsTheUmask) {
  TempDir dir;
  const SmallFilesystemOutcome outcome = WithoutProc([&]() -> std::string {
    const struct {
      mode_t umask;
      mode_t result;
      const char* name;
    } cases[] = {{0, 0666, "open.ini"}, {027, 0640, "group.ini"}, {077, 0600, "owner.ini"}};
    std::vector<std::string> made;
    for (const auto& c : cases) {
      const std::string output = dir.file(c.name);
      ::umask(c.umask);
      ReplacingFile file;
      const Bytes some = RandomBytes(1000, 3);
      if (!file.Open(output.c_str()) || !file.Write(some.data(), some.size())) return "write failed";
      const std::vector<std::string> temporaries = Temporaries(dir);
      if (temporaries.size() != 1) return "temporary files: " + EntriesText(dir.entries());
      const mode_t mode = StatOf(dir.file(temporaries.front())).st_mode & 07777;
      if (mode != 0600) return "temporary file mode " + std::to_string(mode);
      if (!file.Commit()) return "commit failed";
      if ((StatOf(output).st_mode & 07777) != c.result)
        return std::string(c.name) + ": mode " + std::to_string(StatOf(output).st_mode & 07777);
      if (::umask(c.umask) != c.umask) return "the umask changed";
      made.push_back(c.name);
      std::sort(made.begin(), made.end());
      if (dir.entries() != made) return "left: " + EntriesText(dir.entries());
    }
    return "";
  });
  if (!outcome.available) GTEST_SKIP() << outcome.failure;
  EXPECT_EQ(outcome.failure, "");
}

class InterruptedWriter : public ::testing::TestWithParam<int> {};

TEST_P(InterruptedWriter, RemovesTheNamedTemporaryFile) {
  const int signal = GetParam();
  TempDir dir;
  const std::string output = dir.file("out.ini");
  WriteBytes(output, kOld);
  const SmallFilesystemOutcome outcome = WithoutProc([&]() -> std::string {
    const pid_t writer = ::fork();
    if (writer < 0) return "fork failed";
    if (writer == 0) {
      platform::CleanUpTemporaryFilesOnSignals();
      ReplacingFile file;
      const Bytes some = RandomBytes(100000, 5);
      if (!file.Open(output.c_str()) || !file.Write(some.data(), some.size())) ::_exit(3);
      if (Temporaries(dir).size() != 1) ::_exit(4);
      ::kill(::getpid(), signal);
      ::_exit(5);  // not reached: the signal ends the process
    }
    int status = 0;
    while (::waitpid(writer, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFSIGNALED(status) || WTERMSIG(status) != signal)
      return "the writer did not end by the signal (status " + std::to_string(status) + ")";
    if (dir.entries() != std::vector<std::string>{"out.ini"}) return "left: " + EntriesText(dir.entries());
    if (ReadBytes(output) != kOld) return "the earlier output changed";
    return "";
  });
  if (!outcome.available) GTEST_SKIP() << outcome.failure;
  EXPECT_EQ(outcome.failure, "");
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedWriter, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal) {
                           return std::string(sigabbrev_np(signal.param));
                         });

// A batch holds a named temporary file for every output of a group until it
// commits them together: a signal removes them all, however many.
TEST(InterruptedBatch, RemovesEveryNamedTemporaryFile) {
  constexpr int kOutputs = 300;
  TempDir dir;
  std::vector<std::string> outputs;
  for (int i = 0; i < kOutputs; ++i) {
    outputs.push_back(dir.file("out" + std::to_string(i) + ".ini"));
    WriteBytes(outputs.back(), kOld);
  }
  std::vector<std::string> expected = dir.entries();
  const SmallFilesystemOutcome outcome = WithoutProc([&]() -> std::string {
    const pid_t writer = ::fork();
    if (writer < 0) return "fork failed";
    if (writer == 0) {
      platform::CleanUpTemporaryFilesOnSignals();
      std::vector<std::unique_ptr<ReplacingFile>> files;
      const Bytes some = RandomBytes(1000, 6);
      for (const std::string& output : outputs) {
        files.push_back(std::make_unique<ReplacingFile>());
        if (!files.back()->Open(output.c_str()) || !files.back()->Write(some.data(), some.size())) ::_exit(3);
      }
      if (Temporaries(dir).size() != kOutputs) ::_exit(4);
      ::kill(::getpid(), SIGTERM);
      ::_exit(5);  // not reached: the signal ends the process
    }
    int status = 0;
    while (::waitpid(writer, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM)
      return "the writer did not end by the signal (status " + std::to_string(status) + ")";
    const std::vector<std::string> left = Temporaries(dir);
    if (!left.empty()) return std::to_string(left.size()) + " temporary files left";
    if (dir.entries() != expected) return "the folder changed: " + EntriesText(dir.entries());
    return "";
  });
  if (!outcome.available) GTEST_SKIP() << outcome.failure;
  EXPECT_EQ(outcome.failure, "");
}

// What a killed run left: the first replacement in the folder removes the
// temporary files of ours that nobody holds, and nothing else.
enum class Planted { File, HeldFile, OtherUsersFile, Link, Folder };

struct LeftoverCase {
  const char* name;
  const char* entry;
  Planted planted;
  bool replaceExisting;  // else the run only creates a new output there
  bool removed;
};

class Leftovers : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(Leftovers, GoWhenNobodyHoldsThem) {
  const LeftoverCase& c = GetParam();
  if (c.planted == Planted::OtherUsersFile && ::geteuid() != 0) GTEST_SKIP() << "needs root to plant";
  TempDir dir;
  const std::string output = dir.file("out.ini"), entry = dir.file(c.entry);
  if (c.replaceExisting) WriteBytes(output, kOld);
  int held = -1;
  switch (c.planted) {
    case Planted::File:
    case Planted::HeldFile:
    case Planted::OtherUsersFile:
      WriteBytes(entry, kOld);
      break;
    case Planted::Link:
      WriteBytes(dir.file("target"), kOld);
      ASSERT_EQ(::symlink("target", entry.c_str()), 0);
      break;
    case Planted::Folder:
      fs::create_directory(entry);
      break;
  }
  if (c.planted == Planted::OtherUsersFile) {
    ASSERT_EQ(::chown(entry.c_str(), 65534, 65534), 0);
  }
  if (c.planted == Planted::HeldFile) {
    // A live run's: it holds the lock while the file exists.
    held = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
  }

  ReplacingFile file;
  const Bytes some = RandomBytes(100, 8);
  ASSERT_TRUE(file.Open(output.c_str()) && file.Write(some.data(), some.size()) && file.Commit()) << file.error();
  EXPECT_EQ(ReadBytes(output), some);
  struct stat st {};
  EXPECT_EQ(::lstat(entry.c_str(), &st) != 0, c.removed) << EntriesText(dir.entries());
  if (c.planted == Planted::Link) {
    EXPECT_EQ(ReadBytes(dir.file("target")), kOld);
  }
  if (held >= 0) ::close(held);
}

const LeftoverCase kLeftoverCases[] = {
    {"a_killed_runs_file", ".cfgcodec-0123456789abcdef.tmp", Planted::File, true, true},
    {"a_live_runs_file", ".cfgcodec-0123456789abcdef.tmp", Planted::HeldFile, true, false},
    {"only_a_replacement_looks", ".cfgcodec-0123456789abcdef.tmp", Planted::File, false, false},
    {"another_users_file", ".cfgcodec-0123456789abcdef.tmp", Planted::OtherUsersFile, true, false},
    {"a_link", ".cfgcodec-0123456789abcdef.tmp", Planted::Link, true, false},
    {"a_folder", ".cfgcodec-0123456789abcdef.tmp", Planted::Folder, true, false},
    {"not_hexadecimal", ".cfgcodec-0123456789abcdeg.tmp", Planted::File, true, false},
    {"too_short", ".cfgcodec-0123.tmp", Planted::File, true, false},
    {"capital_digits", ".cfgcodec-0123456789ABCDEF.tmp", Planted::File, true, false},
    {"not_hidden", "cfgcodec-0123456789abcdef.tmp", Planted::File, true, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, Leftovers, ::testing::ValuesIn(kLeftoverCases), CaseName<LeftoverCase>);

// A private copy is owner-only whatever stood at its name and whatever the
// umask, and replaces a planted file instead of reusing it.
TEST(PrivateCopy, IsOwnerOnlyAndReplacesAPlantedFile) {
  TempDir dir;
  const std::string plain = dir.file("plain.ini"), encoded = dir.file("cfg.ini");
  WriteBytes(plain, kPlain);
  ASSERT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str()));
  const std::string copy = dir.file("cfg.ini.IAE");
  WriteBytes(copy, kOld);
  ASSERT_EQ(::chmod(copy.c_str(), 0666), 0);
  const ino_t planted = StatOf(copy).st_ino;
  const mode_t previous = ::umask(0);
  const bool decoded = DecodeConfigFileToPrivateCopy(encoded.c_str(), copy.c_str());
  ::umask(previous);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(ReadBytes(copy), kPlain);
  EXPECT_EQ(StatOf(copy).st_mode & 07777, 0600u);
  EXPECT_NE(StatOf(copy).st_ino, planted);
}

// Between giving the new file a name and renaming it over the target nothing
// else happens, so a kill can leave a named temporary file only in the gap
// between two back-to-back calls. Seen from the system calls the program makes.
TEST(NamingWindow, TheRenameFollowsTheNamingAtOnce) {
  if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace (package strace) is needed";
  TempDir dir;
  const std::string input = dir.file("plain.ini"), output = dir.file("out.cfg");
  const std::string log = dir.file("trace.log");
  WriteBytes(input, RandomBytes(2 * 1024 * 1024, 8));
  WriteBytes(output, kOld);
  // LeakSanitizer cannot work under ptrace; the traced program's leaks are
  // another test's business.
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o '" + log + "' '" CFGCODEC_ENCODE_ONCE "' '" + input +
                              "' '" + output + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::ifstream trace(log);
  std::string line, named;
  int namings = 0;
  while (std::getline(trace, line)) {
    std::istringstream fields(line);
    std::string pid, call;
    fields >> pid >> call;
    if (!named.empty()) {
      EXPECT_TRUE(pid == named && call.starts_with("rename")) << "after the naming came: " << line;
      named.clear();
    }
    if (call.starts_with("linkat(") && line.find(".cfgcodec-") != std::string::npos &&
        line.find(" = 0") != std::string::npos) {
      named = pid;
      ++namings;
    }
  }
  EXPECT_EQ(namings, 1) << "the trace shows no naming of an unnamed file";
  EXPECT_TRUE(named.empty()) << "the trace ends after the naming";
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.cfg", "plain.ini", "trace.log"}));
}

// ---------------------------------------------------------------------------
// Durability: the new file's data reaches the disk before the rename puts it
// at the output's name, and the folder's new entry after that rename; an
// output that asked for no flush gets none.

struct FlushOrderCase {
  const char* name;
  bool existingOutput;
  const char* option;  // for codec_encode_once: none, --no-sync, --private-copy
  bool flushed;
};

class FlushOrder : public ::testing::TestWithParam<FlushOrderCase> {};

TEST_P(FlushOrder, DataBeforeTheRenameAndTheFolderAfterIt) {
  if (!StraceAvailable()) GTEST_SKIP() << "strace (package strace) is needed";
  const FlushOrderCase& c = GetParam();
  TempDir dir;
  const std::string folder = fs::canonical(dir.path()).string();
  const std::string input = folder + "/plain.ini", output = folder + "/out.cfg";
  const std::string log = dir.file("trace.log");
  WriteBytes(input, kPlain);
  if (c.existingOutput) WriteBytes(output, kOld);
  const std::string command = TracedCommand(log, "'" CFGCODEC_ENCODE_ONCE "' '" + input + "' '" + output + "'" +
                                                     " " + c.option);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(ReadBytes(output), EncodedPlain(dir));

  const std::vector<TracedCall> calls = ReadTrace(log);
  // The output gets its name by a rename over the old file, or, when new, by
  // a link of the finished file straight under its name.
  int dataFlush = -1, naming = -1, publish = -1, folderFlushes = 0, folderFlush = -1;
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    const TracedCall& call = calls[static_cast<std::size_t>(i)];
    if (!call.succeeded) continue;
    const std::string path = FirstDescriptorPath(call);
    if (IsFlush(call) && path == folder) {
      ++folderFlushes;
      folderFlush = i;
    } else if (IsFlush(call) && path.starts_with(folder + "/") && dataFlush < 0) {
      dataFlush = i;
    } else if (call.name == "linkat" && call.text.find(".cfgcodec-") != std::string::npos) {
      naming = i;
    } else if ((call.name.starts_with("rename") || call.name == "linkat") && !QuotedArguments(call).empty() &&
               QuotedArguments(call).back() == output) {
      publish = i;
    }
  }
  ASSERT_GE(publish, 0) << "the trace shows no rename or link onto the output";
  if (!c.existingOutput) {
    EXPECT_EQ(naming, -1) << "a new output was given a temporary name first";
  }
  if (!c.flushed) {
    for (const TracedCall& call : calls) EXPECT_FALSE(IsFlush(call)) << call.name << call.text;
    return;
  }
  ASSERT_GE(dataFlush, 0) << "the new file was never flushed";
  EXPECT_LT(dataFlush, publish) << "flushed only after it had the output's name";
  if (c.existingOutput) {
    EXPECT_LT(dataFlush, naming) << "flushed only after it was named";
    EXPECT_LT(naming, publish);
  }
  EXPECT_GT(folderFlush, publish) << "the folder was not flushed after the rename";
  EXPECT_EQ(folderFlushes, 1);
}

const FlushOrderCase kFlushOrderCases[] = {
    {"new_output", false, "", true},
    {"replaced_output", true, "", true},
    {"no_sync", true, "--no-sync", false},
    // The accessor's decoded copy lives only while it is read: a flush would
    // cost every open of an encoded file and protect nothing.
    {"private_copy", true, "--private-copy", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, FlushOrder, ::testing::ValuesIn(kFlushOrderCases), CaseName<FlushOrderCase>);

// ---------------------------------------------------------------------------
// A file with other hard links is rewritten in place, under its lock held
// exclusively; a reader that will write the file back (set, edit) takes the
// lock shared. Either waits for the other, so that such a reader never sees
// one version's start and another's end.

// Waits until someone waits for a lock of the file `inode` (the kernel lists
// waiters in /proc/locks with "->"). False when nobody did within seconds.
bool SomeoneWaitsForTheLockOf(ino_t inode) {
  const std::string file = ":" + std::to_string(inode) + " ";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
      if (line.find("-> FLOCK") != std::string::npos && line.find(file) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class TakingTurns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "/proc/locks is needed to see who waits";
    WriteBytes(file, kOld);
    ASSERT_EQ(::link(file.c_str(), twin.c_str()), 0);
  }
  TempDir dir;
  const std::string file = dir.file("linked.cfg"), twin = dir.file("twin.cfg");
  const Bytes fresh = RandomBytes(3 * 1024 + 3, 17);  // longer than kOld
};

TEST_F(TakingTurns, AReaderWaitsForARewriteInPlaceAndReadsItsResult) {
  FileHandle writer(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(writer.valid());
  ASSERT_EQ(::flock(writer.get(), LOCK_EX), 0);
  InputFile input;
  platform::FileIdentity identity;
  CodecResult opened{CodecStatus::InputUnreadable, 0};
  Bytes read;
  std::thread reader([&] {
    opened = OpenCodecInputToRewrite(twin.c_str(), input, identity);
    if (!opened.ok()) return;
    read.resize(static_cast<std::size_t>(input.size));
    if (ReadFully(input.handle.get(), read.data(), read.size()) != static_cast<std::int64_t>(read.size()))
      read.clear();
  });
  const bool waited = SomeoneWaitsForTheLockOf(StatOf(file).st_ino);
  // The rewrite an in-place commit makes, longer than what it replaces.
  const bool rewritten = WriteFullyAt(writer.get(), fresh.data(), fresh.size(), 0) &&
                         ::ftruncate(writer.get(), static_cast<off_t>(fresh.size())) == 0;
  writer.close();
  reader.join();
  ASSERT_TRUE(rewritten) << std::strerror(errno);
  EXPECT_TRUE(waited) << "the reader did not wait for the writer's lock";
  ASSERT_TRUE(opened.ok()) << Describe(opened);
  EXPECT_EQ(input.size, fresh.size()) << "measured before the rewrite ended";
  EXPECT_EQ(identity.size, fresh.size());
  EXPECT_EQ(read, fresh);
}

TEST_F(TakingTurns, ARewriteInPlaceWaitsForAReader) {
  InputFile input;
  platform::FileIdentity identity;
  const CodecResult opened = OpenCodecInputToRewrite(file.c_str(), input, identity);
  ASSERT_TRUE(opened.ok()) << Describe(opened);
  EXPECT_EQ(identity.size, kOld.size());
  ReplacingFile output;
  ASSERT_TRUE(output.Open(twin.c_str()) && output.Write(fresh.data(), fresh.size())) << output.error();
  ASSERT_EQ(output.strategy(), ReplaceStrategy::InPlace);
  std::atomic<bool> committed = false;
  std::thread writer([&] { committed = output.Commit(); });
  const bool waited = SomeoneWaitsForTheLockOf(StatOf(file).st_ino);
  const Bytes whileRead = ReadBytes(file);
  input.handle.close();
  writer.join();
  EXPECT_TRUE(waited) << "the rewrite did not wait for the reader";
  EXPECT_EQ(whileRead, kOld) << "the file changed while it was read";
  EXPECT_TRUE(committed) << output.error();
  EXPECT_EQ(ReadBytes(file), fresh);
}

}  // namespace
