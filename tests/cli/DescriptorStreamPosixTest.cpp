// The descriptor-backed text stream over POSIX descriptors: text of any
// length arrives whole through a pipe, and a failed write (a full device, a
// closed descriptor) keeps its errno and leaves the stream failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>

#include "DescriptorStream.h"

using namespace cfgcodec;

namespace {

// A pipe whose read side collects what the stream wrote.
class DescriptorStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe2(fds_, O_CLOEXEC), 0); }
  void TearDown() override {
    for (const int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  std::string ReadAll() {
    ::close(fds_[1]);
    fds_[1] = -1;
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(DescriptorStreamTest, TextOfAnyLengthArrivesWhole) {
  // More than the pipe's and the stream's buffers hold would not fit unread;
  // a few buffers' worth shows the refills.
  const std::string text = std::string(20000, 'x') + "\nend\n";
  {
    DescriptorStream stream(fds_[1]);
    stream << text;
    EXPECT_TRUE(stream.flush());
    EXPECT_EQ(StreamWriteError(stream), 0);
  }
  EXPECT_EQ(ReadAll(), text);
}

TEST(DescriptorStream, AFailedWriteKeepsItsReasonAndTheStreamStaysFailed) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  {
    DescriptorStream stream(full);
    stream << "verdict\n";
    EXPECT_FALSE(stream.flush());
    EXPECT_EQ(StreamWriteError(stream), ENOSPC);
    stream.clear();
    stream << "more";
    EXPECT_FALSE(stream.flush());
    EXPECT_EQ(StreamWriteError(stream), ENOSPC);
  }
  ::close(full);

  DescriptorStream closed(-1);
  closed << "x";
  EXPECT_FALSE(closed.flush());
  EXPECT_EQ(StreamWriteError(closed), EBADF);

  const std::ostringstream other;
  EXPECT_EQ(StreamWriteError(other), 0);
}

}  // namespace
