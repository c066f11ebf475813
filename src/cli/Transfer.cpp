// Encode and decode between files and streams.
#include "Transfer.h"

#include "ConfigCodec.h"
#include "FileIo.h"
#include "SpoolFile.h"
#include "StreamCodec.h"

namespace {

bool ConcernsOutput(CodecStatus status) {
  return status == CodecStatus::OutputNotWritable || status == CodecStatus::WriteFailed ||
         status == CodecStatus::OutputNotRegular;
}

CliFailure FailureOf(const CodecResult& result, const TransferRequest& request) {
  const std::string subject = !ConcernsOutput(result.status) ? InputDisplayName(request.input)
                              : request.output == "-"         ? request.outputStreamName
                                                              : OutputDisplayName(request.output);
  return {subject, DescribeCodecResult(result)};
}

CodecResult FileToFile(const TransferRequest& request) {
  const char* input = request.input.c_str();
  const char* output = request.output.c_str();
  return request.transform == Transform::Encode
             ? EncodeConfigFileStatus(input, output, request.key)
             : DecodeConfigFileStatus(input, output, request.key);
}

CodecResult StreamToFile(const TransferRequest& request, int dataIn) {
  const char* output = request.output.c_str();
  return request.transform == Transform::Encode ? EncodeStreamToFile(dataIn, output, request.key)
                                                : DecodeStreamToFile(dataIn, output, request.key);
}

CodecResult ToStream(const TransferRequest& request, InputFile& input, int dataOut) {
  const ChunkSink sink = [dataOut](const std::uint8_t* data, std::size_t size) {
    return WriteFully(dataOut, data, size);
  };
  return request.transform == Transform::Encode ? EncodeFileToSink(input, request.key, sink)
                                                : DecodeFileToSink(input, request.key, sink);
}

}  // namespace

std::optional<CliFailure> RunTransfer(const TransferRequest& request, int dataIn, int dataOut) {
  const bool inputIsStream = request.input == "-";
  const bool outputIsStream = request.output == "-";

  CodecResult result;
  if (!outputIsStream) {
    result = inputIsStream ? StreamToFile(request, dataIn) : FileToFile(request);
  } else if (inputIsStream) {
    SpoolResult spool = SpoolToTemporaryFile(dataIn);
    if (!spool.result.ok()) {
      if (ConcernsOutput(spool.result.status))
        return CliFailure{kStandardInputName,
                          "cannot keep a temporary copy: " + SystemErrorText(spool.result.systemError)};
      return FailureOf(spool.result, request);
    }
    result = ToStream(request, spool.file, dataOut);
  } else {
    InputFile input;
    result = OpenCodecInput(request.input.c_str(), input);
    if (result.ok()) result = ToStream(request, input, dataOut);
  }
  if (result.ok()) return std::nullopt;
  return FailureOf(result, request);
}
