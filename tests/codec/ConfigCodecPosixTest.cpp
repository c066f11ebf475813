// Whole-file codec cases that need POSIX: file modes and the umask, FIFOs and
// devices, a writer killed part-way, a file size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "CodecFiles.h"
#include "codec/file/ReplacingFile.h"

using namespace cfgcodec_test;

namespace {

TEST_F(CodecFiles, ReplacedOutputKeepsItsPermissionsNewOneFollowsUmask) {
  WriteBytes(plain, ToBytes("abc"));
  WriteBytes(encoded, ToBytes("old"));
  ASSERT_EQ(::chmod(encoded.c_str(), 0640), 0);
  ASSERT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str(), kKey));
  struct stat st {};
  ASSERT_EQ(::stat(encoded.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const mode_t previous = ::umask(022);
  const bool ok = EncodeConfigFile(plain.c_str(), decoded.c_str(), kKey);
  ::umask(previous);
  ASSERT_TRUE(ok);
  ASSERT_EQ(::stat(decoded.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(CodecFiles, FifoOrDeviceAtOutputIsRefusedAndStaysInPlace) {
  WriteBytes(plain, ToBytes("abc"));
  const std::vector<std::string> targets = dir.makeSpecialFiles();
  for (const std::string& target : targets) {
    EXPECT_EQ(TransformFile(Direction::Encode, plain.c_str(), target.c_str(), kKey).status,
              CodecStatus::OutputNotRegular)
        << target;
    EXPECT_FALSE(std::filesystem::is_regular_file(target)) << target;
  }
  EXPECT_EQ(dir.entries().size(), targets.size() + 1);
}

// A process that dies while writing (killed, or ended without unwinding)
// leaves no temporary file behind where the system has unnamed files.
TEST_F(CodecFiles, WriterEndedPartWayLeavesNothingBehind) {
  WriteBytes(encoded, ToBytes("old"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacingFile output;
    const Bytes some = RandomBytes(100000, 6);
    const bool wrote = output.Open(encoded.c_str()) && output.Write(some.data(), some.size());
    ::_exit(wrote ? 0 : 1);  // no destructor runs, as after SIGKILL
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(encoded), ToBytes("old"));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"encoded.ini"});
}

TEST_F(CodecFiles, InputsThatAreNotRegularFilesAreRefused) {
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& input : {dir.path().string(), fifo, std::string("/dev/zero"),
                                   std::string("/dev/null")}) {
    EXPECT_EQ(TransformFile(Direction::Encode, input.c_str(), encoded.c_str(), kKey).status,
              CodecStatus::InputNotRegular)
        << input;
    EXPECT_EQ(TransformFile(Direction::Decode, input.c_str(), decoded.c_str(), kKey).status,
              CodecStatus::InputNotRegular)
        << input;
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"fifo"});
}

// A write that fails part-way: a child with a small file size limit (and
// SIGXFSZ ignored, so write() reports EFBIG) encodes over an existing output.
TEST_F(CodecFiles, WriteFailingPartWayLeavesEarlierOutputAndNoTemporaryFile) {
  const Bytes big = RandomBytes(300000, 8);
  WriteBytes(plain, big);
  const Bytes previous = ToBytes("the earlier output");
  WriteBytes(encoded, previous);
  for (const bool decode : {false, true}) {
    if (decode) {
      ASSERT_TRUE(EncodeConfigFile(plain.c_str(), decoded.c_str(), kKey));
      WriteBytes(encoded, previous);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{100000, 100000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const CodecResult r = decode
          ? TransformFile(Direction::Decode, decoded.c_str(), encoded.c_str(), kKey)
          : TransformFile(Direction::Encode, plain.c_str(), encoded.c_str(), kKey);
      ::_exit(r.status == CodecStatus::WriteFailed && r.systemError == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << (decode ? "decode" : "encode");
    EXPECT_EQ(ReadBytes(encoded), previous);
    for (const auto& name : dir.entries()) EXPECT_EQ(name.find(".cfgcodec-"), std::string::npos) << name;
  }
}

}  // namespace
