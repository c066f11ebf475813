// Opening a file found in a walked folder from that folder: no symbolic link
// is followed below it, not one there at the walk and not one put in the
// place of a file or folder after it, except a link at the end when the
// caller lets it through. The same checks as any input apply. Every case runs
// twice: with openat2, and in a child whose kernel seems to have none (a
// seccomp filter answers ENOSYS), where the file layer opens part by part.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>

#include "CaseNames.h"
#include "SmallFilesystem.h"
#include "TempDir.h"
#include "FileIo.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {

const Bytes kPlain = ToBytes("[Board]\nName=X1\n");
const Bytes kSecret = ToBytes("[Root]\nPassword=not-for-the-tree\n");
constexpr unsigned kPlainMode = 0640, kSecretMode = 0600;

struct BeneathCase {
  const char* name;
  const char* relative;
  bool followLast;
  OpenInputResult result;
  const Bytes* content = nullptr;  // what an opened file holds
  int error = 0;                   // LastSystemError() of an Unreadable one
  const char* root = nullptr;      // nullptr: the scratch tree
};

const BeneathCase kBeneathCases[] = {
    {"file", "a.ini", false, OpenInputResult::Ok, &kPlain},
    {"file_in_a_folder", "sub/b.ini", false, OpenInputResult::Ok, &kPlain},
    {"link_to_a_file_outside", "sub/link.ini", false, OpenInputResult::SymbolicLink},
    {"link_to_a_file_outside_followed", "sub/link.ini", true, OpenInputResult::Ok, &kSecret},
    {"absolute_link_followed", "sub/absolute.ini", true, OpenInputResult::Ok, &kSecret},
    // The race: what the walk found as a folder or a file is a link now.
    {"folder_swapped_for_a_link", "swapped/c.ini", false, OpenInputResult::SymbolicLink},
    {"folder_swapped_for_a_link_with_last_followed", "swapped/c.ini", true, OpenInputResult::SymbolicLink},
    {"file_swapped_for_a_link", "sub/was-a-file.ini", false, OpenInputResult::SymbolicLink},
    {"link_to_a_folder", "sub/to-folder", false, OpenInputResult::SymbolicLink},
    {"link_to_a_folder_followed", "sub/to-folder", true, OpenInputResult::NotRegularFile},
    {"dangling_link", "sub/dangling.ini", false, OpenInputResult::SymbolicLink},
    {"dangling_link_followed", "sub/dangling.ini", true, OpenInputResult::Unreadable, nullptr, ENOENT},
    {"missing_file", "sub/missing.ini", false, OpenInputResult::Unreadable, nullptr, ENOENT},
    {"fifo_without_a_writer", "fifo", false, OpenInputResult::NotRegularFile},
    {"folder", "sub", false, OpenInputResult::NotRegularFile},
    {"kernel_file", "cpuinfo", false, OpenInputResult::SizeUnknown, nullptr, 0, "/proc"},
    // /proc/self is a link, like the magic links below it.
    {"kernel_link", "self/status", false, OpenInputResult::SymbolicLink, nullptr, 0, "/proc"},
};

enum class Kernel { Openat2, NoOpenat2 };

struct Opened {
  OpenInputResult result = OpenInputResult::Unreadable;
  int error = 0;
  unsigned permissions = 0;
  std::uint64_t size = 0;
  Bytes content;
};

// Makes openat2 answer ENOSYS in this process for good, as a kernel before
// 5.6 would. Only for a forked child.
std::string HideOpenat2() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    return std::string("cannot install the seccomp filter: ") + std::strerror(errno);
  if (::syscall(SYS_openat2, AT_FDCWD, ".", nullptr, 0) != -1 || errno != ENOSYS)
    return "openat2 is still there";
  return "";
}

class InputBeneath : public ::testing::TestWithParam<std::tuple<BeneathCase, Kernel>> {
 protected:
  void SetUp() override {
    fs::create_directories(tree / "sub");
    fs::create_directories(outside / "folder");
    WriteBytes(file("a.ini"), kPlain);
    ASSERT_EQ(::chmod(file("a.ini").c_str(), kPlainMode), 0);
    WriteBytes(file("sub/b.ini"), kPlain);
    ASSERT_EQ(::chmod(file("sub/b.ini").c_str(), kPlainMode), 0);
    WriteBytes((outside / "secret.ini").string(), kSecret);
    ASSERT_EQ(::chmod((outside / "secret.ini").c_str(), kSecretMode), 0);
    WriteBytes((outside / "c.ini").string(), kSecret);
    fs::create_symlink("../../outside/secret.ini", tree / "sub" / "link.ini");
    fs::create_symlink(outside / "secret.ini", tree / "sub" / "absolute.ini");
    fs::create_directory_symlink(outside / "folder", tree / "sub" / "to-folder");
    fs::create_symlink("missing.ini", tree / "sub" / "dangling.ini");
    ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
    // Found by the walk as a folder and a file, then swapped for links.
    fs::create_directories(tree / "swapped");
    WriteBytes(file("swapped/c.ini"), kPlain);
    fs::rename(tree / "swapped", tree / "swapped.old");
    fs::create_directory_symlink(outside, tree / "swapped");
    WriteBytes(file("sub/was-a-file.ini"), kPlain);
    fs::remove(tree / "sub" / "was-a-file.ini");
    fs::create_symlink(outside / "secret.ini", tree / "sub" / "was-a-file.ini");
  }

  std::string file(const std::string& relative) const { return (tree / relative).string(); }

  static Opened Open(const BeneathCase& c, const std::string& rootPath) {
    Opened opened;
    InputRoot root;
    if (!root.Open(rootPath)) throw std::runtime_error("cannot open the root " + rootPath);
    InputFile file;
    opened.result = OpenInputFileBeneath(root, c.relative, c.followLast, file);
    opened.error = opened.result == OpenInputResult::Unreadable ? LastSystemError() : 0;
    if (opened.result != OpenInputResult::Ok) return opened;
    opened.permissions = file.permissions;
    opened.size = file.size;
    opened.content.resize(file.size);
    if (ReadFully(file.handle.get(), opened.content.data(), opened.content.size()) !=
        static_cast<std::int64_t>(file.size))
      throw std::runtime_error("short read");
    return opened;
  }

  // The same in a child where openat2 is missing; what it saw comes back
  // through a pipe.
  static Opened OpenWithoutOpenat2(const BeneathCase& c, const std::string& rootPath) {
    int report[2];
    if (::pipe(report) != 0) throw std::runtime_error("pipe failed");
    const std::string failure = RunInChild([&]() -> std::string {
      ::close(report[0]);
      if (const std::string hidden = HideOpenat2(); !hidden.empty()) return hidden;
      const Opened o = Open(c, rootPath);
      const int fields[] = {static_cast<int>(o.result), o.error, static_cast<int>(o.permissions)};
      const bool sent = WriteFully(report[1], fields, sizeof fields) &&
                        WriteFully(report[1], o.content.data(), o.content.size());
      return sent ? "" : "cannot report";
    });
    ::close(report[1]);
    int fields[3] = {};
    Opened o;
    const bool got = ReadFully(report[0], fields, sizeof fields) == static_cast<std::int64_t>(sizeof fields);
    std::uint8_t buffer[4096];
    for (std::int64_t n; (n = ReadFully(report[0], buffer, sizeof buffer)) > 0;)
      o.content.insert(o.content.end(), buffer, buffer + n);
    ::close(report[0]);
    if (!failure.empty()) throw std::runtime_error(failure);
    if (!got) throw std::runtime_error("no report from the child");
    o.result = static_cast<OpenInputResult>(fields[0]);
    o.error = fields[1];
    o.permissions = static_cast<unsigned>(fields[2]);
    o.size = o.content.size();
    return o;
  }

  TempDir dir;
  const fs::path tree = dir.path() / "tree", outside = dir.path() / "outside";
};

TEST_P(InputBeneath, OpensNoLinkItIsNotAllowedTo) {
  const auto& [c, kernel] = GetParam();
  const std::string root = c.root != nullptr ? c.root : tree.string();
  const Opened o = kernel == Kernel::Openat2 ? Open(c, root) : OpenWithoutOpenat2(c, root);
  EXPECT_EQ(static_cast<int>(o.result), static_cast<int>(c.result));
  EXPECT_EQ(o.error, c.error) << std::strerror(o.error);
  if (c.content != nullptr) {
    EXPECT_EQ(o.content, *c.content);
    EXPECT_EQ(o.size, c.content->size());
    EXPECT_EQ(o.permissions, c.content == &kPlain ? kPlainMode : kSecretMode);
  }
}

std::string BeneathCaseName(const ::testing::TestParamInfo<std::tuple<BeneathCase, Kernel>>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == Kernel::Openat2 ? "" : "_without_openat2");
}

INSTANTIATE_TEST_SUITE_P(Cases, InputBeneath,
                         ::testing::Combine(::testing::ValuesIn(kBeneathCases),
                                            ::testing::Values(Kernel::Openat2, Kernel::NoOpenat2)),
                         BeneathCaseName);

}  // namespace
