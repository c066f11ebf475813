// The encode and decode subcommands once their arguments are settled: picks
// the codec path for each mix of files and streams and says what failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Messages.h"
#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

struct TransferRequest {
  Direction direction = Direction::Encode;
  std::string input;   // "-" reads `dataIn`
  std::string output;  // "-" writes `dataOut`
  const char* outputStreamName = kStandardOutputName;  // what messages call `dataOut`
  std::uint32_t key = 0;
  Durability durability = Durability::Durable;  // of a file output
};

// File to file goes straight to the codec's streaming operations. A file to a
// stream is read twice (checksum first); a stream to a file is written once
// and committed when sound; a stream to a stream is first spooled to an
// unnamed temporary file, so memory stays bounded whatever its size.
// Returns the failure, or nothing on success.
// What a failed file operation's line says: the output when the failure
// concerns it, the input otherwise.
CliFailure FileFailure(const CodecResult& result, const std::string& input, const std::string& output,
                       const char* outputStreamName = kStandardOutputName);

std::optional<CliFailure> RunTransfer(const TransferRequest& request, Stream dataIn, Stream dataOut);

}  // namespace cfgcodec
