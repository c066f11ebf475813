// GitHub workflow commands and JUnit XML for check.
#include "CheckReports.h"

#include <cstdio>

#include "Messages.h"
#include "cfgcodec/platform/Text.h"

namespace cfgcodec {

namespace {

// U+FFFD written as its three UTF-8 bytes, so the result can be appended to a narrow string as it
// is.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// `text` with each byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t codePoint = 0;
    const std::size_t length = platform::DecodeUtf8(text.substr(i), codePoint);
    // A length of 0 means no valid sequence starts at i. Only that one byte is given up, so each
    // bad byte shows as one mark and the loop still moves on: "a", 0xFF, "b" becomes "a", U+FFFD,
    // "b".
    if (length == 0) {
      out += kReplacement;
      ++i;
    } else {
      out += text.substr(i, length);
      i += length;
    }
  }
  return out;
}

enum class GithubField { Message, Property };

std::string GithubEscaped(std::string_view text, GithubField field) {
  std::string out;
  // One pass over the input, so the '%' of an escape just added is not escaped again: "5%" and a
  // line feed give "5%25%0A". A multi-byte character holds no byte below 0x80 and goes through
  // unchanged.
  for (const char c : ValidUtf8(text)) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      case ':': out += field == GithubField::Property ? "%3A" : ":"; break;
      case ',': out += field == GithubField::Property ? "%2C" : ","; break;
      default: out += c;
    }
  }
  return out;
}

void AppendHexEscape(std::string& out, unsigned char byte) {
  // Room for the backslash, the x, two hex digits and the closing NUL; an unsigned char cannot
  // need a third digit.
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}

std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (const char c : ValidUtf8(text)) {
    // Where char is signed, the bytes of a multi-byte character are negative and would pass the
    // test for control characters below.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // A parser turns these into blanks in an attribute unless referenced.
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        if (byte < 0x20 || byte == 0x7F)
          AppendHexEscape(out, byte);
        else
          out += c;
    }
  }
  return out;
}

}  // namespace

std::string OutcomeText(const CheckOutcome& outcome) {
  if (outcome.verdict) return DescribeOutcome(*outcome.verdict, outcome.conflict);
  return outcome.failure ? outcome.failure->reason : std::string("cannot be checked");
}

std::string GithubCheckLine(const std::string& path, const CheckOutcome& outcome) {
  if (outcome.sound()) return {};
  const std::string shown = path == "-" ? kStandardInputName : path;
  std::string line = "::error ";
  // Standard input has no path for the runner to point at, so the property is left out together
  // with its comma.
  if (path != "-") line += "file=" + GithubEscaped(path, GithubField::Property) + ",";
  line += "title=cfgcodec check::" + GithubEscaped(shown + ": " + OutcomeText(outcome), GithubField::Message);
  return line;
}

std::string JunitReport(const std::vector<JunitCase>& cases) {
  std::size_t failures = 0, errors = 0;
  std::string body;
  for (const JunitCase& c : cases) {
    const std::string name = XmlEscaped(c.path == "-" ? kStandardInputName : c.path);
    body += "    <testcase classname=\"cfgcodec.check\" name=\"" + name + "\"";
    if (c.outcome.sound()) {
      body += "/>\n";
      continue;
    }
    // A file with a good checksum but conflict markers has a verdict without being sound, so it
    // counts as a failure, not an error.
    const bool error = !c.outcome.verdict;
    (error ? errors : failures) += 1;
    const std::string text = XmlEscaped(OutcomeText(c.outcome));
    body += ">\n      <" + std::string(error ? "error" : "failure") + " message=\"" + text + "\">" + text + "</" +
            (error ? "error" : "failure") + ">\n    </testcase>\n";
  }
  // The counts stand in the opening tag but are known only after the loop, which is why the cases
  // are gathered in a body of their own first.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"cfgcodec check\" tests=\"" +
         std::to_string(cases.size()) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
         std::to_string(errors) + "\">\n" + body + "  </testsuite>\n</testsuites>\n";
}

}  // namespace cfgcodec
