// The descriptor-backed text stream over the Windows C runtime's descriptors:
// text of any length arrives whole through a pipe, and a failed write (a pipe
// nobody reads any more, a descriptor that is not open) keeps the system's
// error code, which the file layer words, and leaves the stream failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <sstream>
#include <string>
#include <thread>

#include "DescriptorStream.h"
#include "cfgcodec/platform/SystemError.h"

using namespace cfgcodec;

namespace {

// A binary C runtime pipe; either side can be closed early.
class DescriptorStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::_pipe(fds_, 4096, _O_BINARY | _O_NOINHERIT), 0); }
  void TearDown() override {
    for (int& fd : fds_) Close(fd);
  }
  static void Close(int& fd) {
    if (fd >= 0) ::_close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(DescriptorStreamTest, TextOfAnyLengthArrivesWhole) {
  // Several times the pipe's and the stream's buffers: a reader must drain
  // it meanwhile, and the refills show.
  const std::string text = std::string(100000, 'x') + "\r\n\x1A\nend\n";
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (int n; (n = ::_read(fds_[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
  });
  {
    DescriptorStream stream(fds_[1]);
    stream << text;
    EXPECT_TRUE(stream.flush());
    EXPECT_EQ(StreamWriteError(stream), 0);
  }
  Close(fds_[1]);
  reader.join();
  EXPECT_EQ(received, text);
}

TEST_F(DescriptorStreamTest, AFailedWriteKeepsItsReasonAndTheStreamStaysFailed) {
  Close(fds_[0]);
  DescriptorStream stream(fds_[1]);
  stream << "verdict\n";
  EXPECT_FALSE(stream.flush());
  const int error = StreamWriteError(stream);
  // Windows says the pipe is being closed; some versions say it has ended.
  EXPECT_TRUE(error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) << error;
  EXPECT_FALSE(platform::SystemErrorText(error).empty());
  stream.clear();
  stream << "more";
  EXPECT_FALSE(stream.flush());
  EXPECT_EQ(StreamWriteError(stream), error);
}

TEST(DescriptorStream, ADescriptorThatIsNotOpenFails) {
  DescriptorStream closed(-1);
  closed << "x";
  EXPECT_FALSE(closed.flush());
  EXPECT_EQ(StreamWriteError(closed), ERROR_INVALID_HANDLE);

  const std::ostringstream other;
  EXPECT_EQ(StreamWriteError(other), 0);
}

}  // namespace
