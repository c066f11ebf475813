// Message wording for the command line.
#include "Messages.h"

#include "FileIo.h"

std::string InputDisplayName(const std::string& path) {
  return path == "-" ? kStandardInputName : path;
}

std::string OutputDisplayName(const std::string& path) {
  return path == "-" ? kStandardOutputName : path;
}

std::string DescribeCodecResult(const CodecResult& result) {
  std::string text = DescribeStatus(result.status);
  if (result.systemError != 0) text += ": " + SystemErrorText(result.systemError);
  return text;
}

void ReportFailure(std::ostream& err, const CliFailure& failure) {
  err << kProgramName << ": " << failure.subject << ": " << failure.reason << '\n';
}

void ReportProblem(std::ostream& err, std::string_view text) {
  err << kProgramName << ": " << text << '\n';
}
