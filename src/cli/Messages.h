// How the command line words what went wrong: one line per failure,
// "cfgcodec: SUBJECT: REASON", where the subject is usually a path.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

inline constexpr char kProgramName[] = "cfgcodec";
inline constexpr char kStandardInputName[] = "standard input";
inline constexpr char kStandardOutputName[] = "standard output";
inline constexpr char kStandardErrorName[] = "standard error";

struct CliFailure {
  std::string subject;  // the path concerned, or what stands for it
  std::string reason;
};

// Text from the user (paths, arguments) as a message may show it, so that a
// name can neither split a message, fake one, nor make it show another name:
//   - ASCII control characters (below 0x20, and 0x7F) become \xHH;
//   - bytes that are not part of valid UTF-8 become \xHH as well, since a
//     terminal in another encoding may take them for controls (0x9B is CSI);
//   - C1 controls (U+0080 to U+009F), the marks and embeddings that change the
//     direction of text (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
//     U+2069) and the Unicode line and paragraph separators (U+2028, U+2029)
//     become \uXXXX, their code point in four upper-case hex digits;
//   - everything else, other UTF-8 characters included, stays as it is.
// The result never changes when escaped again.
std::string Printable(std::string_view text);

// Printable, with a backslash shown as "\\" as well, so that every escape can
// be told from the same characters typed out ("\x1B" typed shows as
// "\\x1B", the byte ESC as "\x1B"): for text shown whole that a reader
// compares, diff's names and values. Paths keep their backslashes single
// (Printable), as Windows spells them.
std::string PrintableExactly(std::string_view text);

// The most bytes of a name a message shows, as Printable shows it.
inline constexpr std::size_t kLongestShownName = 256;

// `shown`, a name as Printable shows it, cut to at most kLongestShownName
// bytes: its start and its end with "..." in place of its middle, cut between
// characters and escapes (\xHH, \uXXXX), never inside one. A name that fits
// stays as it is. Paths may run to thousands of bytes, which would bury
// the reason at the end of the line.
std::string ShortenedName(std::string_view shown);

// A name (a path) as a message shows it: Printable, then shortened.
std::string NameInMessage(std::string_view name);

// The path as messages show it: "-" becomes the stream it stands for (an
// output "-" is standard output here; standard error is named by the caller).
std::string InputDisplayName(const std::string& path);
std::string OutputDisplayName(const std::string& path);

// The codec's reason, followed by the system's error text when there is one,
// e.g. "cannot read the input: No such file or directory".
std::string DescribeCodecResult(const CodecResult& result);

// Writes "cfgcodec: SUBJECT: REASON" and a line end, the subject shortened
// as a name.
void ReportFailure(std::ostream& err, const CliFailure& failure);
// Writes "cfgcodec: TEXT" and a line end, for failures that concern no path.
void ReportProblem(std::ostream& err, std::string_view text);

}  // namespace cfgcodec
