// Whole-file codec cases that need POSIX: file modes and the umask, FIFOs and
// devices, a writer killed part-way, a file size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "CaseNames.h"
#include "CodecFiles.h"
#include "ReplacingFile.h"

using namespace cfgcodec_test;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST_F(CodecFiles, ReplacedOutputKeepsItsPermissions) {
  WriteBytes(plain, ToBytes("abc"));
  ASSERT_EQ(::chmod(plain.c_str(), 0600), 0);
  WriteBytes(encoded, ToBytes("old"));
  ASSERT_EQ(::chmod(encoded.c_str(), 0644), 0);
  ASSERT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str(), kKey));
  EXPECT_EQ(ModeOf(encoded), 0644u);
}

// A new output shows no more than its input did: the input's permission bits
// less the umask, without set-ID or sticky bits, as cp makes a copy. Encoding
// a private file must not give one everyone can read.
struct NewModeCase {
  const char* name;
  mode_t inputMode;
  mode_t umask;
  mode_t outputMode;
};

const NewModeCase kNewModeCases[] = {
    {"private_input_stays_private", 0600, 022, 0600},
    {"group_readable_input", 0640, 022, 0640},
    {"umask_takes_more_away", 0644, 077, 0600},
    {"umask_zero_keeps_the_inputs_bits", 0664, 0, 0664},
    {"execute_bits_kept", 0750, 022, 0750},
    {"set_id_and_sticky_bits_dropped", 07755, 022, 0755},
    {"read_only_input_gives_read_only_output", 0400, 022, 0400},
};

class NewOutputMode : public CodecFiles, public ::testing::WithParamInterface<NewModeCase> {};

TEST_P(NewOutputMode, IsTheInputsPermissionBitsLessTheUmask) {
  const NewModeCase& c = GetParam();
  WriteBytes(plain, ToBytes("[Net]\nKey=1\n"));
  ASSERT_EQ(::chmod(plain.c_str(), c.inputMode), 0);
  const mode_t previous = ::umask(c.umask);
  const bool encodedOk = EncodeConfigFile(plain.c_str(), encoded.c_str(), kKey);
  const bool decodedOk = encodedOk && DecodeConfigFile(encoded.c_str(), decoded.c_str(), kKey);
  ::umask(previous);
  ASSERT_TRUE(encodedOk);
  ASSERT_TRUE(decodedOk);
  EXPECT_EQ(ModeOf(encoded), c.outputMode) << "encode";
  // The decoded file's input is the encoded one, whose mode it passes on.
  EXPECT_EQ(ModeOf(decoded), c.outputMode & ~c.umask) << "decode";
}

INSTANTIATE_TEST_SUITE_P(Cases, NewOutputMode, ::testing::ValuesIn(kNewModeCases), CaseName<NewModeCase>);

// A stream has no mode to pass on: its output is made as any new file is.
TEST_F(CodecFiles, NewOutputFromAStreamFollowsTheUmask) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_EQ(::write(pipeFds[1], "abc", 3), 3);
  ::close(pipeFds[1]);
  const mode_t previous = ::umask(027);
  const CodecResult r =
      TransformStreamToFile(Direction::Encode, Stream::FromNative(pipeFds[0]), encoded.c_str(), kKey);
  ::umask(previous);
  ::close(pipeFds[0]);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(ModeOf(encoded), 0640u);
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
