// Recognising descriptor names and deciding what each stands for in its role.
#include "DescriptorNames.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "cfgcodec/platform/Paths.h"

namespace cfgcodec {

namespace {

// The parts of an absolute path, without empty and "." parts; nothing for a
// relative path or one with "..".
std::optional<std::vector<std::string_view>> Parts(std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The bound is inclusive so that the part after the last slash is handled too. At the end of the
  // text start becomes size + 1, which ends the loop.
  while (start <= path.size()) {
    // Without a further slash find returns npos, and min turns that into the end of the path.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    // One ".." anywhere gives up on the whole path instead of cancelling the part before it.
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  // The parts are views into the caller's text and live no longer than it. "/dev//./fd/3" gives
  // dev, fd, 3; "/" gives an empty list, which differs from nothing.
  return parts;
}

// The system names descriptors in plain decimal: no sign, no leading zero.
int DescriptorNumber(std::string_view text) {
  // The size test lets "0" itself through while "01" is refused.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return kUnusableDescriptor;
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character it cannot use, so "3x" is caught by the end test. It
  // also accepts a minus sign, hence the test for negative numbers, which keeps results apart from
  // the negative marker values. A number too large for int sets the error.
  if (error != std::errc() || end != text.data() + text.size() || number < 0) return kUnusableDescriptor;
  return number;
}

// Meant for 0, 1 and 2 only; the default case stands for 2.
const char* StreamName(int descriptor) {
  switch (descriptor) {
    case 0: return kStandardInputName;
    case 1: return kStandardOutputName;
    default: return kStandardErrorName;
  }
}

// A process number or a thread number: plain decimal digits.
bool IsNumber(std::string_view text) {
  // The digits are never converted, so a number of any length passes.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

constexpr char kOtherDescriptor[] =
    "names a descriptor other than standard input, output or error; give a file name or -";
constexpr char kDataStream[] = "names an alternate data stream of a file, not a file; give a file name";
constexpr char kNumberedProcess[] =
    "names a descriptor of a process given by its number, not a file; give a file name or -";

// The path and stream are the same as for an ordinary file name; only refusal tells the two apart,
// so callers have to look at it first.
ResolvedName Refuse(const std::string& argument, std::string reason) {
  return {argument, StandardStream::None, CliFailure{argument, std::move(reason)}};
}

}  // namespace

std::optional<int> NamedDescriptor(std::string_view path) {
  const auto parts = Parts(path);
  if (!parts) return std::nullopt;
  const std::vector<std::string_view>& p = *parts;
  // The number of parts is tested before any is read, here and in the patterns below, so no index
  // goes past the end.
  if (p.size() == 2 && p[0] == "dev") {
    if (p[1] == "stdin") return 0;
    if (p[1] == "stdout") return 1;
    if (p[1] == "stderr") return 2;
  }
  // "/dev/fd/3" gives 3 and "/dev/fd/x" the unusable marker; "/dev/fd" alone has two parts and
  // counts as an ordinary path.
  if (p.size() == 3 && p[0] == "dev" && p[1] == "fd") return DescriptorNumber(p[2]);
  if (p.size() == 4 && p[0] == "proc" && (p[1] == "self" || p[1] == "thread-self") && p[2] == "fd")
    return DescriptorNumber(p[3]);
  // /proc/self/task/TID/fd/N is one of our own threads' view of our table.
  if (p.size() == 6 && p[0] == "proc" && p[1] == "self" && p[2] == "task" && IsNumber(p[3]) && p[4] == "fd")
    return DescriptorNumber(p[5]);
  // /proc/PID/fd/N and /proc/PID/task/TID/fd/N (our own number too: nobody
  // can know it before the program starts).
  if (p.size() >= 3 && p[0] == "proc" && IsNumber(p[1]) &&
      ((p.size() == 4 && p[2] == "fd") || (p.size() == 6 && p[2] == "task" && IsNumber(p[3]) && p[4] == "fd")))
    return kNumberedProcessDescriptor;
  return std::nullopt;
}

ResolvedName ResolveInputName(const std::string& argument) {
  if (argument == "-") return {"-", StandardStream::Input, std::nullopt};
  if (platform::NamesDataStream(argument)) return Refuse(argument, kDataStream);
  const std::optional<int> descriptor = NamedDescriptor(argument);
  if (!descriptor) return {argument, StandardStream::None, std::nullopt};
  // Tested on its own because the last return would otherwise refuse it with the wrong reason.
  if (*descriptor == kNumberedProcessDescriptor) return Refuse(argument, kNumberedProcess);
  // Rewritten to "-", so that later code meets one spelling of standard input.
  if (*descriptor == 0) return {"-", StandardStream::Input, std::nullopt};
  if (*descriptor == 1 || *descriptor == 2)
    return Refuse(argument, std::string("names ") + StreamName(*descriptor) + ", which cannot be an input");
  // Left for numbers above 2 and for kUnusableDescriptor.
  return Refuse(argument, kOtherDescriptor);
}

ResolvedName ResolveOutputName(const std::string& argument) {
  if (argument == "-") return {"-", StandardStream::Output, std::nullopt};
  if (platform::NamesDataStream(argument)) return Refuse(argument, kDataStream);
  const std::optional<int> descriptor = NamedDescriptor(argument);
  if (!descriptor) return {argument, StandardStream::None, std::nullopt};
  if (*descriptor == kNumberedProcessDescriptor) return Refuse(argument, kNumberedProcess);
  if (*descriptor == 1) return {"-", StandardStream::Output, std::nullopt};
  // The path is "-" for standard output as well, so only the stream field tells the two apart.
  if (*descriptor == 2) return {"-", StandardStream::Error, std::nullopt};
  if (*descriptor == 0)
    return Refuse(argument, std::string("names ") + kStandardInputName + ", which cannot be an output");
  return Refuse(argument, kOtherDescriptor);
}

}  // namespace cfgcodec
