// A batch whose every thread is refused (the paced build that refuses them,
// as a system out of threads would): no worker, no flushing thread and no
// progress line's thread start, and the calling thread does every file, on
// a terminal where the progress line would otherwise show, durable or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {


// The files of the batch, half of them in a subfolder.
std::string Name(int i) { return std::string(i % 2 ? "sub/" : "") + "f" + std::to_string(i) + ".ini"; }

struct ThreadlessCase {
  const char* what;
  std::vector<std::string> options;  // before the folder
  const char* outputs;               // where the outputs land, below the scratch folder
};

// 40 files paced 50 ms each: two seconds, past the second after which the
// progress line first shows.
TEST(CliBatchThreadsRefused, TheCallingThreadDoesEveryFile) {
  const ThreadlessCase cases[] = {
      {"durable, in place", {"encode", "-j", "8", "-r", "--in-place", "--summary"}, "in"},
      {"--no-sync, --output-dir", {"encode", "-j", "8", "-r", "--no-sync", "--output-dir", "out", "--summary"}, "out"},
  };
  for (const ThreadlessCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directories(dir.path() / "in" / "sub");
    for (int i = 0; i < 40; ++i) WriteBytes(dir.file("in/" + Name(i)), kBoardPlain);
    std::vector<std::string> args = c.options;
    args.push_back("in");
    RunOptions options;
    options.program = CFGCODEC_THREADLESS_PROGRAM;
    options.workingFolder = dir.path().string();
    options.stderrTerminal = true;
    const RunResult r = RunCfgcodec(args, options);
    EXPECT_EQ(r.status, 0) << r.err;
    // The summary alone: no progress line before it, nothing about threads.
    EXPECT_TRUE(r.err.starts_with("cfgcodec: 40 files done, 0 skipped, 0 failed, ")) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    const Bytes expected = LibraryEncode(kBoardPlain, BuiltInScrambleKey());
    int encoded = 0;
    for (int i = 0; i < 40; ++i) encoded += ReadBytes(dir.file(std::string(c.outputs) + "/" + Name(i))) == expected;
    EXPECT_EQ(encoded, 40);
  }
}

}  // namespace
