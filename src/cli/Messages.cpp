// Message wording for the command line.
#include "Messages.h"

#include <cstdio>

#include "cfgcodec/platform/SystemError.h"
#include "cfgcodec/platform/Text.h"

namespace cfgcodec {

namespace {

// Characters that, shown as they are, could make a line read as something it
// is not: C1 controls, direction marks, embeddings, overrides and isolates,
// and line and paragraph separators.
bool Misleading(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void AppendByteEscape(std::string& out, unsigned char byte) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}

enum class Backslash { Kept, Doubled };

std::string Escaped(std::string_view text, Backslash backslash) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F)
        AppendByteEscape(out, byte);
      else if (byte == '\\' && backslash == Backslash::Doubled)
        out += "\\\\";
      else
        out += text[i];
      ++i;
      continue;
    }
    char32_t codePoint = 0;
    const std::size_t length = platform::DecodeUtf8(text.substr(i), codePoint);
    if (length == 0) {
      AppendByteEscape(out, byte);
      ++i;
    } else {
      if (Misleading(codePoint)) {
        char escaped[7];
        std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(codePoint));
        out += escaped;
      } else {
        out += text.substr(i, length);
      }
      i += length;
    }
  }
  return out;
}

}  // namespace

std::string Printable(std::string_view text) { return Escaped(text, Backslash::Kept); }

std::string PrintableExactly(std::string_view text) { return Escaped(text, Backslash::Doubled); }

std::string InputDisplayName(const std::string& path) {
  return path == "-" ? kStandardInputName : Printable(path);
}

std::string OutputDisplayName(const std::string& path) {
  return path == "-" ? kStandardOutputName : Printable(path);
}

std::string DescribeCodecResult(const CodecResult& result) {
  std::string text = DescribeStatus(result.status);
  if (result.systemError != 0) text += ": " + platform::SystemErrorText(result.systemError);
  return text;
}

void ReportFailure(std::ostream& err, const CliFailure& failure) {
  err << kProgramName << ": " << Printable(failure.subject) << ": " << Printable(failure.reason)
      << '\n';
}

void ReportProblem(std::ostream& err, std::string_view text) {
  err << kProgramName << ": " << Printable(text) << '\n';
}

}  // namespace cfgcodec
