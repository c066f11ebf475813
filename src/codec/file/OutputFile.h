// Writing an operation's result into a safely replaced file (see
// ReplacingFile.h): the output opened, with the reason it cannot be; one pass
// from a descriptor into its temporary file; and the commit.
#pragma once

#include <cstdint>

#include "cfgcodec/file/ConfigCodec.h"
#include "FileIo.h"
#include "PayloadPump.h"
#include "ReplacingFile.h"

namespace cfgcodec {

// Opens `output` to replace `path`: OutputNotRegular when a device, FIFO or
// socket stands there, OutputNotWritable (with the system's error) when it
// cannot be written or created. A new file gets `newFileMode` less the umask.
CodecResult OpenOutput(const char* path, OutputRole role, Durability durability, ReplacingFile& output,
                       unsigned newFileMode = kDefaultNewFileMode);

// What a descriptor's content becomes and where it is written.
struct DescriptorOutput {
  Direction direction = Direction::Encode;
  const char* outputPath = nullptr;
  std::uint32_t key = 0;
  std::uint64_t length = kReadToEnd;           // the input's bytes, or to its end
  unsigned newFileMode = kDefaultNewFileMode;  // a new output's mode, less the umask
  OutputRole role = OutputRole::NamedOutput;
  Durability durability = Durability::Durable;
};

// Opens `output` for `to.outputPath` and writes the whole encoded or decoded
// content of `fd` (`to.length` bytes, or to its end) to its temporary file,
// not yet committed.
CodecResult WriteDescriptorToFile(int fd, const DescriptorOutput& to, ReplacingFile& output);

// Puts `output` in place. `input`, when given, is the operation's input file,
// closed first: Windows cannot replace a file that is still open, and input
// and output may be the same file.
CodecResult CommitOutput(ReplacingFile& output, FileHandle* input);

// The result of a commit of `output` that failed: OutputChanged when the
// target was not what the output expected, WriteFailed otherwise.
CodecResult CommitFailure(const ReplacingFile& output);

// WriteDescriptorToFile, then CommitOutput.
CodecResult DescriptorToFile(int fd, const DescriptorOutput& to, FileHandle* input);

// Reads `fd` to its end, or exactly `length` bytes of it when the length is
// known (a file that ends early or goes on gives InputChanged), and writes the
// encoded or decoded result to `outputPath`, replacing it safely: a failure
// leaves the output as it was.
// `role` says how the output takes the place of what stands at its name (see
// ReplacingFile.h).
CodecResult TransformDescriptorToFile(Direction direction, int fd, const char* outputPath,
                                      std::uint32_t key, std::uint64_t length = kReadToEnd,
                                      OutputRole role = OutputRole::NamedOutput,
                                      Durability durability = Durability::Durable);

}  // namespace cfgcodec
