// The fixture of the stream codec tests: a scratch folder, a pipe fed from a
// thread as standard input would be, a sink that collects what it is given.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>

#include "TempDir.h"
#include "TestSystem.h"
#include "FileIo.h"
#include "PayloadPump.h"
#include "StreamCodec.h"

namespace cfgcodec_test {

using namespace cfgcodec;

inline constexpr std::uint32_t kStreamKey = 0x0BADF00Du;

// The read end of a pipe fed from a thread, as standard input would be.
class FedPipe {
 public:
  explicit FedPipe(Bytes bytes) {
    int fds[2];
    MakePipe(fds);
    read_ = FileHandle(fds[0]);
    writer_ = std::thread([fd = fds[1], data = std::move(bytes)] {
      WriteFully(fd, data.data(), data.size());
      CloseDescriptor(fd);
    });
  }
  ~FedPipe() {
    read_.close();  // a reader that stopped early must not leave the writer blocked
    writer_.join();
  }
  FedPipe(const FedPipe&) = delete;
  FedPipe& operator=(const FedPipe&) = delete;
  int fd() const { return read_.get(); }

 private:
  FileHandle read_;
  std::thread writer_;
};

struct Collected {
  Bytes bytes;
  int calls = 0;
  ChunkSink sink() {
    return [this](const std::uint8_t* data, std::size_t size) {
      ++calls;
      bytes.insert(bytes.end(), data, data + size);
      return 0;
    };
  }
};

class StreamCodec : public ::testing::Test {
 protected:
  TempDir dir;
  std::string plainPath = dir.file("plain");
  std::string encodedPath = dir.file("encoded");

  Bytes LibraryEncode(const Bytes& plain) {
    WriteBytes(plainPath, plain);
    EXPECT_TRUE(TransformFile(Direction::Encode, plainPath.c_str(), encodedPath.c_str(), kStreamKey).ok());
    return ReadBytes(encodedPath);
  }

  InputFile Open(const std::string& path, const Bytes& content) {
    WriteBytes(path, content);
    InputFile input;
    EXPECT_TRUE(OpenCodecInput(path.c_str(), input).ok());
    return input;
  }
};

}  // namespace cfgcodec_test
