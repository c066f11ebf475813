// Stream codec cases that need POSIX: descriptors someone made non-blocking.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "StreamFixture.h"

using namespace cfgcodec;
using namespace cfgcodec_test;

namespace {

// A standard input or output someone else made non-blocking (a terminal or
// pipe shared with another program) is waited on, never failed with EAGAIN.
// The peers start late and go slowly so that the codec finds the pipe empty
// or full; the outcome must not depend on how often it does.
TEST_F(StreamCodec, NonBlockingStreamsAreWaitedOn) {
  const Bytes plain = RandomBytes(3 * kChunkSize + 5, 21);
  const std::string out = dir.file("out");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FileHandle readEnd(fds[0]);
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  std::thread writer([fd = fds[1], &plain] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteFully(fd, plain.data(), plain.size());
    ::close(fd);
  });
  const CodecResult encoded = TransformDescriptorToFile(Direction::Encode, readEnd.get(), out.c_str(), kStreamKey);
  ::signal(SIGPIPE, SIG_IGN);
  readEnd.close();  // a codec that gave up must not leave the writer blocked
  writer.join();
  EXPECT_TRUE(encoded.ok()) << encoded.systemError;
  EXPECT_EQ(ReadBytes(out), LibraryEncode(plain));

  ASSERT_EQ(::pipe(fds), 0);
  FileHandle writeEnd(fds[1]);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  Bytes received;
  std::thread reader([fd = fds[0], &received] {
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      received.insert(received.end(), buffer, buffer + n);
      if (received.size() % (64 * 1024) < sizeof buffer)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
  });
  EXPECT_TRUE(WriteFully(writeEnd.get(), plain.data(), plain.size())) << errno;
  writeEnd.close();
  reader.join();
  EXPECT_EQ(received, plain);
}

}  // namespace
