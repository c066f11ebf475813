// How the command line words what went wrong: one line per failure,
// "cfgcodec: SUBJECT: REASON", where the subject is usually a path.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "ConfigCodec.h"

inline constexpr char kProgramName[] = "cfgcodec";
inline constexpr char kStandardInputName[] = "standard input";
inline constexpr char kStandardOutputName[] = "standard output";

struct CliFailure {
  std::string subject;  // the path concerned, or what stands for it
  std::string reason;
};

// Text from the user (paths, arguments) as a message may show it: control
// characters become \xHH, so a line break in a name can neither split a
// message nor fake one.
std::string Printable(std::string_view text);

// The path as messages show it: "-" becomes the stream it stands for.
std::string InputDisplayName(const std::string& path);
std::string OutputDisplayName(const std::string& path);

// The codec's reason, followed by the system's error text when there is one,
// e.g. "cannot read the input: No such file or directory".
std::string DescribeCodecResult(const CodecResult& result);

// Writes "cfgcodec: SUBJECT: REASON" and a line end.
void ReportFailure(std::ostream& err, const CliFailure& failure);
// Writes "cfgcodec: TEXT" and a line end, for failures that concern no path.
void ReportProblem(std::ostream& err, std::string_view text);
