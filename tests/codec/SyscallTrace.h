// Reading what a program did to its files from an `strace -f -qq -y` log: the
// calls that flush, name and rename, in the order the kernel saw them, each
// descriptor shown with the path it stood for. For tests that hold the file
// layer to the order of those calls.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

struct TracedCall {
  std::string pid;
  std::string name;  // "fsync", "rename", ...
  std::string text;  // the arguments and the result as strace shows them
  bool succeeded = false;
};

// The calls an order test looks at; everything else stays out of the log.
inline constexpr char kTracedCalls[] =
    "trace=openat,linkat,rename,renameat,renameat2,fsync,fdatasync,syncfs,sync_file_range";

inline bool StraceAvailable() { return std::system("strace -V > /dev/null 2>&1") == 0; }

// The command line that runs `command` under strace into `log`. LeakSanitizer
// cannot work under ptrace; the traced program's leaks are another test's business.
inline std::string TracedCommand(const std::string& log, const std::string& command) {
  return "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -e " + std::string(kTracedCalls) + " -o '" + log +
         "' " + command;
}

// The calls of the log in order. A call another thread interrupted is split
// by strace into "<unfinished ...>" and "<... NAME resumed>"; it is put back
// together and placed where it returned, which is when it took effect.
inline std::vector<TracedCall> ReadTrace(const std::string& log) {
  std::vector<TracedCall> calls;
  std::map<std::string, TracedCall> unfinished;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    TracedCall call;
    call.pid = line.substr(0, space);
    std::string rest = line.substr(space + 1);
    while (rest.starts_with(' ')) rest.erase(0, 1);
    if (rest.starts_with("<... ")) {
      const auto found = unfinished.find(call.pid);
      if (found == unfinished.end()) continue;
      call = found->second;
      unfinished.erase(found);
      const std::size_t resumed = rest.find("resumed>");
      call.text += resumed == std::string::npos ? rest : rest.substr(resumed + 8);
    } else {
      const std::size_t paren = rest.find('(');
      if (paren == std::string::npos) continue;
      call.name = rest.substr(0, paren);
      call.text = rest.substr(paren);
      const std::size_t cut = call.text.find(" <unfinished ...>");
      if (cut != std::string::npos) {
        call.text.erase(cut);
        unfinished[call.pid] = call;
        continue;
      }
    }
    // strace pads the result of a resumed call: ")      = 0".
    const std::size_t equals = call.text.rfind(" = ");
    call.succeeded = equals != std::string::npos && call.text.compare(equals + 3, 1, "-") != 0;
    calls.push_back(call);
  }
  return calls;
}

inline bool IsFlush(const TracedCall& call) {
  return call.name == "fsync" || call.name == "fdatasync" || call.name == "syncfs";
}

// The path strace showed for the first descriptor argument: "5</d/#12>(deleted)"
// gives "/d/#12".
inline std::string FirstDescriptorPath(const TracedCall& call) {
  const std::size_t open = call.text.find('<');
  const std::size_t close = call.text.find('>', open);
  if (open == std::string::npos || close == std::string::npos) return {};
  return call.text.substr(open + 1, close - open - 1);
}

// The quoted strings among the arguments, in order.
inline std::vector<std::string> QuotedArguments(const TracedCall& call) {
  std::vector<std::string> quoted;
  for (std::size_t at = call.text.find('"'); at != std::string::npos;) {
    const std::size_t end = call.text.find('"', at + 1);
    if (end == std::string::npos) break;
    quoted.push_back(call.text.substr(at + 1, end - at - 1));
    at = call.text.find('"', end + 1);
  }
  return quoted;
}
