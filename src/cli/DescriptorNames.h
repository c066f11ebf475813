// Names that stand for the process's own descriptors: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N and /proc/thread-self/fd/N. The
// command line settles them itself, before the codec sees a path: the codec
// would take /dev/stdout for a file to create or replace, while the user
// means the stream it is already writing to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Messages.h"

namespace cfgcodec {

// A descriptor name whose last part is not a plain descriptor number
// (/dev/fd/x, /dev/fd/01, a number past any descriptor).
inline constexpr int kUnusableDescriptor = -1;
// A descriptor of a process named by its number (/proc/PID/fd/N and the
// like): the system resolves such a name from the descriptor's open file,
// not from a path, so it can stand for nothing the caller could name.
inline constexpr int kNumberedProcessDescriptor = -2;

// The descriptor that `path` names, kUnusableDescriptor for a descriptor name
// without a usable number, kNumberedProcessDescriptor for one of a process
// given by its number, nothing for any other path. Repeated slashes and
// "." parts are ignored; a path with ".." is taken as it is, not as a
// descriptor name, since what ".." reaches depends on the links on the way.
std::optional<int> NamedDescriptor(std::string_view path);

enum class StandardStream { None, Input, Output, Error };

// An INPUT, FILE or OUTPUT argument once descriptor names are settled.
struct ResolvedName {
  std::string path;                          // "-" for a standard stream, else the argument
  StandardStream stream = StandardStream::None;
  std::optional<CliFailure> refusal;         // a descriptor name that cannot serve here
};

// INPUT and check's FILE: "-" and the names of descriptor 0 are standard
// input; the names of any other descriptor are refused.
ResolvedName ResolveInputName(const std::string& argument);
// -o OUTPUT: "-" and the names of descriptor 1 are standard output, those of
// descriptor 2 standard error; the names of any other descriptor are refused.
ResolvedName ResolveOutputName(const std::string& argument);

}  // namespace cfgcodec
