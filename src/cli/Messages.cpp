// Message wording for the command line.
#include "Messages.h"

#include <cstdio>

#include "FileIo.h"

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

std::string InputDisplayName(const std::string& path) {
  return path == "-" ? kStandardInputName : Printable(path);
}

std::string OutputDisplayName(const std::string& path) {
  return path == "-" ? kStandardOutputName : Printable(path);
}

std::string DescribeCodecResult(const CodecResult& result) {
  std::string text = DescribeStatus(result.status);
  if (result.systemError != 0) text += ": " + SystemErrorText(result.systemError);
  return text;
}

void ReportFailure(std::ostream& err, const CliFailure& failure) {
  err << kProgramName << ": " << Printable(failure.subject) << ": " << Printable(failure.reason)
      << '\n';
}

void ReportProblem(std::ostream& err, std::string_view text) {
  err << kProgramName << ": " << Printable(text) << '\n';
}
