// Message wording for the command line.
#include "Messages.h"

#include <algorithm>
#include <cstdio>
#include <vector>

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
  // Holds the backslash, the x, two digits and the terminator, so 0x1B gives \x1B. Two digits
  // suffice because the byte comes in unsigned.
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

namespace {

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The length of the character or escape that starts at `at` in a text as
// Printable gives it: an escape \xHH or \uXXXX, else one UTF-8 character.
std::size_t ShownUnitLength(std::string_view shown, std::size_t at) {
  const auto hexRun = [&](std::size_t from, std::size_t count) {
    if (from + count > shown.size()) return false;
    for (std::size_t i = from; i < from + count; ++i)
      if (!IsUpperHex(shown[i])) return false;
    return true;
  };
  if (shown[at] == '\\' && at + 1 < shown.size()) {
    if (shown[at + 1] == 'x' && hexRun(at + 2, 2)) return 4;
    if (shown[at + 1] == 'u' && hexRun(at + 2, 4)) return 6;
  }
  const auto lead = static_cast<unsigned char>(shown[at]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(length, shown.size() - at);
}

}  // namespace

std::string ShortenedName(std::string_view shown) {
  if (shown.size() <= kLongestShownName) return std::string(shown);
  constexpr std::string_view kCut = "...";
  constexpr std::size_t kKept = kLongestShownName - kCut.size();
  std::vector<std::size_t> starts;  // where each character or escape starts
  for (std::size_t at = 0; at < shown.size(); at += ShownUnitLength(shown, at)) starts.push_back(at);
  starts.push_back(shown.size());
  // The start takes half of what is kept, the end the rest, each in whole units.
  std::size_t head = 0;
  while (head + 1 < starts.size() && starts[head + 1] <= kKept / 2) ++head;
  std::size_t tail = starts.size() - 1;
  while (tail > head && shown.size() - starts[tail - 1] + starts[head] <= kKept) --tail;
  std::string out(shown.substr(0, starts[head]));
  out += kCut;
  out += shown.substr(starts[tail]);
  return out;
}

std::string NameInMessage(std::string_view name) { return ShortenedName(Printable(name)); }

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
  err << kProgramName << ": " << NameInMessage(failure.subject) << ": " << Printable(failure.reason)
      << '\n';
}

void ReportProblem(std::ostream& err, std::string_view text) {
  err << kProgramName << ": " << Printable(text) << '\n';
}

}  // namespace cfgcodec
