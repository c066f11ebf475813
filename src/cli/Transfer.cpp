// Encode and decode between files and streams.
#include "Transfer.h"

namespace cfgcodec {

namespace {

// Picks one of four codec operations by whether each end is "-", then turns a result that is not
// ok into a subject and a reason. The status alone decides which end is blamed: one missing from
// the list in ConcernsOutput is reported against the input, even if it arose at the output.
bool ConcernsOutput(CodecStatus status) {
  return status == CodecStatus::OutputNotWritable || status == CodecStatus::WriteFailed ||
         status == CodecStatus::OutputNotRegular || status == CodecStatus::OutputLinkDangling ||
         status == CodecStatus::OutputLinkForeign || status == CodecStatus::OutputLinkMagic ||
         status == CodecStatus::OutputChanged || status == CodecStatus::OutputDeviceName;
}

}  // namespace

CliFailure FileFailure(const CodecResult& result, const std::string& input, const std::string& output,
                       const char* outputStreamName) {
  // With output "-", WriteFailed names outputStreamName, which must then not be null, while
  // InputChanged still names the input.
  const std::string subject = !ConcernsOutput(result.status) ? InputDisplayName(input)
                              : output == "-"                 ? outputStreamName
                                                              : OutputDisplayName(output);
  return {subject, DescribeCodecResult(result)};
}

std::optional<CliFailure> RunTransfer(const TransferRequest& request, Stream dataIn, Stream dataOut) {
  const bool inputIsStream = request.input == "-";
  const bool outputIsStream = request.output == "-";
  const char* input = request.input.c_str();
  const char* output = request.output.c_str();

  CodecResult result;
  // Durability is passed only where a file is written; the two stream outputs below take none.
  // Input "-" with output "out.ini", for example, goes to TransformStreamToFile.
  if (!outputIsStream)
    result = inputIsStream
                 ? TransformStreamToFile(request.direction, dataIn, output, request.key, request.durability)
                 : TransformFile(request.direction, input, output, request.key, OutputRole::NamedOutput,
                                 request.durability);
  else
    result = inputIsStream ? TransformStreamToStream(request.direction, dataIn, dataOut, request.key)
                           : TransformFileToStream(request.direction, input, dataOut, request.key);
  if (result.ok()) return std::nullopt;
  return FileFailure(result, request.input, request.output, request.outputStreamName);
}

}  // namespace cfgcodec
