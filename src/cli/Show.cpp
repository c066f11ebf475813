// show: files' text, one after another, on standard output, each streamed
// through in chunks and only once it is known sound.
#include "Show.h"

#include <algorithm>

#include "DescriptorStream.h"
#include "ExitStatus.h"
#include "FileText.h"
#include "MemoryGuard.h"

namespace cfgcodec {

namespace {

ChunkSink WriteTo(std::ostream& out) {
  return [&out](const std::uint8_t* data, std::size_t size) {
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A failed output stops the pass (1 when the stream kept no reason).
    return out ? 0 : std::max(StreamWriteError(out), 1);
  };
}

bool Damaged(CodecStatus status) {
  return status == CodecStatus::ChecksumMismatch || status == CodecStatus::HeaderTruncated;
}

int ShowFile(const std::string& path, std::uint32_t key, DamagedFile damaged, const CliStreams& streams) {
  CodecStatus status = CodecStatus::Success;
  const auto failure = EmitFileText(path, streams.dataIn, key, WriteTo(streams.out), &status);
  if (!failure) return kExitSuccess;
  // Nothing of a damaged file was written, so the line stands alone.
  if (damaged == DamagedFile::ShownAsALine && Damaged(status)) {
    streams.out << kProgramName << ": damaged encoded file (" << failure->reason << "); its text is not shown\n";
    return kExitSuccess;
  }
  // Output that could not be written is reported once, by RunCli, with its reason.
  if (streams.out) ReportFailure(streams.err, *failure);
  return kExitFailure;
}

}  // namespace

int RunShow(const std::vector<std::string>& files, std::uint32_t key, DamagedFile damaged,
            const CliStreams& streams) {
  int status = kExitSuccess;
  for (const std::string& path : files) {
    const int shown =
        WithinMemory(streams.err, InputDisplayName(path), [&] { return ShowFile(path, key, damaged, streams); });
    if (shown != kExitSuccess) status = kExitFailure;
    if (!streams.out) break;  // nothing more can be shown
  }
  return status;
}

}  // namespace cfgcodec
