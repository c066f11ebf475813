// SpoolToTemporaryFile on POSIX: O_TMPFILE where the file system has it,
// otherwise mkostemp followed by an immediate unlink.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "PayloadPump.h"
#include "SpoolFile.h"

namespace {

// Copies a descriptor's remaining bytes into a nameless temporary file and hands that file back
// rewound, with its byte count. The file lives only as long as its handle, so each early return
// also disposes of the partial copy.
std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

FileHandle CreateUnnamedFile() {
  const std::string folder = TemporaryFolder();
#ifdef O_TMPFILE
  FileHandle unnamed(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (unnamed.valid()) return unnamed;
#endif
  // Reached after any O_TMPFILE failure. mkostemp overwrites the six X characters in place, so
  // pattern must be writable and afterwards holds the real name that unlink needs.
  std::string pattern = folder + "/cfgcodec-spool-XXXXXX";
  FileHandle named(::mkostemp(pattern.data(), O_CLOEXEC));
  if (named.valid()) ::unlink(pattern.c_str());
  return named;
}

}  // namespace

SpoolResult SpoolToTemporaryFile(int fd) {
  SpoolResult out;
  FileHandle spool = CreateUnnamedFile();
  if (!spool.valid()) {
    out.result = {CodecStatus::OutputNotWritable, errno};
    return out;
  }

  const auto buffer = std::make_unique<std::uint8_t[]>(kChunkSize);
  std::uint64_t total = 0;
  for (;;) {
    const std::int64_t got = ReadFully(fd, buffer.get(), kChunkSize);
    if (got < 0) {
      out.result = {CodecStatus::InputUnreadable, errno};
      return out;
    }
    // Ends an empty input, or one whose length is an exact multiple of kChunkSize.
    if (got == 0) break;
    if (!WriteFully(spool.get(), buffer.get(), static_cast<std::size_t>(got))) {
      out.result = {CodecStatus::WriteFailed, errno};
      return out;
    }
    total += static_cast<std::uint64_t>(got);
    if (static_cast<std::size_t>(got) < kChunkSize) break;
  }
  // Writing left the position at the end, where a reader would find nothing.
  if (::lseek(spool.get(), 0, SEEK_SET) < 0) {
    out.result = {CodecStatus::InputUnreadable, errno};
    return out;
  }
  out.file.handle = std::move(spool);
  out.file.size = total;
  return out;
}
