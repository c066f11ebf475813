// File locks and identities on every system: a second opener of a locked
// file waits (or is told it is held) until the holder lets go, readers share
// the lock against writers, and a file's identity tells the same file from a
// replaced or rewritten one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"
#include "TestSystem.h"
#include "cfgcodec/platform/FileLocks.h"

namespace {

using namespace cfgcodec::platform;
namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Closes the descriptor, and with it the lock, when the test lets go.
class Opened {
 public:
  explicit Opened(const fs::path& path) : fd_(OpenExistingFile(path)) {}
  ~Opened() { Close(); }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  int fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) CloseDescriptor(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST(FileLock, IsHeldAgainstEveryOtherOpenerUntilItsDescriptorCloses) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.ini";
  WriteText(file, "[s]\r\n");
  Opened holder(file), other(file);
  ASSERT_GE(holder.fd(), 0);
  ASSERT_GE(other.fd(), 0);
  ASSERT_TRUE(LockExclusive(holder.fd()));
  // Another descriptor of the same process counts as another writer too: two
  // workers of one batch take turns.
  EXPECT_EQ(TryLockExclusive(other.fd()), LockAttempt::HeldElsewhere);
  holder.Close();
  EXPECT_EQ(TryLockExclusive(other.fd()), LockAttempt::Taken);
}

TEST(FileLock, TakenSharedByReadersKeepsAWriterOutUntilTheLastLetsGo) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.ini";
  WriteText(file, "[s]\r\n");
  Opened first(file), second(file), writer(file);
  ASSERT_GE(first.fd(), 0);
  ASSERT_GE(second.fd(), 0);
  ASSERT_GE(writer.fd(), 0);
  ASSERT_TRUE(LockShared(first.fd()));
  // Readers do not wait for each other.
  ASSERT_TRUE(LockShared(second.fd()));
  EXPECT_EQ(TryLockExclusive(writer.fd()), LockAttempt::HeldElsewhere);
  first.Close();
  EXPECT_EQ(TryLockExclusive(writer.fd()), LockAttempt::HeldElsewhere);
  second.Close();
  EXPECT_EQ(TryLockExclusive(writer.fd()), LockAttempt::Taken);
}

TEST(FileLock, LeavesTheContentToReaders) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.ini";
  WriteText(file, "[s]\r\nkey=1\r\n");
  Opened holder(file);
  ASSERT_TRUE(LockExclusive(holder.fd()));
  std::ifstream reader(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "[s]\r\nkey=1\r\n");
}

TEST(FileIdentity, TellsTheSameFileFromAReplacedOrRewrittenOne) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.ini", other = dir.path() / "other.ini";
  WriteText(file, "[s]\r\n");
  WriteText(other, "[t]\r\n");
  FileIdentity first, byName, second;
  {
    Opened opened(file);
    ASSERT_TRUE(IdentityOf(opened.fd(), first));
  }
  ASSERT_TRUE(IdentityAt(file.string(), byName));
  EXPECT_EQ(byName, first);

  WriteText(file, "[s]\r\nkey=1\r\n");
  ASSERT_TRUE(IdentityAt(file.string(), second));
  EXPECT_TRUE(second.SameFile(first));
  EXPECT_NE(second, first) << "a rewritten file looks unchanged";

  fs::rename(other, file);
  ASSERT_TRUE(IdentityAt(file.string(), second));
  EXPECT_FALSE(second.SameFile(first)) << "a file renamed over another looks like the old one";

  FileIdentity missing;
  EXPECT_FALSE(IdentityAt((dir.path() / "missing.ini").string(), missing));
}

}  // namespace
