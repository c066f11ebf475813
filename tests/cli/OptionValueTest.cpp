// The value of every option that takes one, as users run it on every system:
// missing, empty (given apart or after "="), or another option given as a
// word of its own is a usage error that names the option and writes
// nothing; joined with "=" a word that looks like an option is the value.
// An empty value from an unset shell variable ("--output-dir $OUT") must
// never make the inputs their own outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "ProgramRunner.h"
#include "TempDir.h"

namespace {


struct ValueOption {
  std::vector<std::string> command;  // the words before the option
  const char* given;                 // the option as written
  const char* joined;                // its long name, to join a value to with "="
  std::vector<std::string> rest;     // the words after its value
  // What "joined=--quiet" does: the value reaches the option's own rules.
  int joinedStatus;
  const char* joinedMade;  // the entry it writes, or nullptr
  const char* joinedSays;  // part of its message, or nullptr
};

const ValueOption kOptions[] = {
    {{"encode"}, "--key", "--key", {"-o", "out.cfg", "a.ini"}, 2, nullptr, "not a valid key"},
    {{"encode"}, "-o", "--output", {"a.ini"}, 0, "--quiet", nullptr},
    {{"encode"}, "--output-dir", "--output-dir", {"a.ini", "b.ini"}, 0, "--quiet", nullptr},
    {{"decode"}, "--output-dir", "--output-dir", {"c.cfg", "d.cfg"}, 0, "--quiet", nullptr},
    {{"encode"}, "--beside-suffix", "--beside-suffix", {"a.ini", "b.ini"}, 0, "a--quiet.ini", nullptr},
    {{"decode"}, "--beside-suffix", "--beside-suffix", {"c.cfg"}, 0, "c--quiet.cfg", nullptr},
    {{"encode"}, "-j", "--jobs", {"--output-dir", "out", "a.ini", "b.ini"}, 2, nullptr, "--quiet not in range"},
    {{"encode"}, "--jobs", "--jobs", {"--output-dir", "out", "a.ini", "b.ini"}, 2, nullptr, "--quiet not in range"},
    {{"encode"}, "--files-from", "--files-from", {"--output-dir", "out"}, 1, nullptr, "cfgcodec: --quiet: "},
    {{"encode"}, "--exclude", "--exclude", {"--output-dir", "out", "a.ini"}, 0, "out", nullptr},
    {{"show"}, "--key", "--key", {"c.cfg"}, 2, nullptr, "not a valid key"},
    {{"set"}, "--key", "--key", {"c.cfg", "Board", "Name", "x"}, 2, nullptr, "not a valid key"},
    {{"merge-driver"}, "--key", "--key", {"c.cfg", "d.cfg", "c.cfg"}, 2, nullptr, "not a valid key"},
    {{"get"}, "--code-page", "--code-page", {"c.cfg", "Board", "Name"}, 2, nullptr, "--quiet not in range"},
    {{"set"}, "--code-page", "--code-page", {"c.cfg", "Board", "Name", "x"}, 2, nullptr, "--quiet not in range"},
    {{"diff"}, "--code-page", "--code-page", {"c.cfg", "d.cfg"}, 2, nullptr, "--quiet not in range"},
};

// Two plain and two encoded files; their names and bytes, to show that
// nothing was written.
class Inputs {
 public:
  Inputs() {
    WriteBytes(dir_.file("a.ini"), ToBytes("[Board]\nName=a\n"));
    WriteBytes(dir_.file("b.ini"), ToBytes("[Board]\nName=b\n"));
    WriteBytes(dir_.file("c.cfg"), LibraryEncode(ToBytes("[Board]\nName=c\n"), kKey));
    WriteBytes(dir_.file("d.cfg"), LibraryEncode(ToBytes("[Board]\nName=d\n"), kKey));
    before_ = Contents();
  }
  RunResult Run(const std::vector<std::string>& args) const {
    RunOptions here;
    here.workingFolder = dir_.path().string();
    here.env["CFGCODEC_KEY"] = "0x1234ABCD";
    return RunCfgcodec(args, here);
  }
  bool Untouched() const { return Contents() == before_; }
  bool Has(const std::string& name) const { return std::filesystem::exists(dir_.path() / name); }
  Bytes Read(const std::string& name) const { return ReadBytes(dir_.file(name)); }
  std::vector<std::string> entries() const { return dir_.entries(); }

 private:
  std::map<std::string, Bytes> Contents() const {
    std::map<std::string, Bytes> contents;
    for (const std::string& name : dir_.entries())
      contents[name] = std::filesystem::is_regular_file(dir_.path() / name) ? ReadBytes(dir_.file(name)) : Bytes{};
    return contents;
  }
  TempDir dir_;
  std::map<std::string, Bytes> before_;
};

std::vector<std::string> Words(const ValueOption& o, const std::vector<std::string>& option) {
  std::vector<std::string> words = o.command;
  words.insert(words.end(), option.begin(), option.end());
  words.insert(words.end(), o.rest.begin(), o.rest.end());
  return words;
}

std::string Shown(const std::vector<std::string>& words) {
  std::string shown;
  for (const std::string& word : words) shown += " '" + word + "'";
  return shown;
}

TEST(CliOptionValue, MissingEmptyOrOptionValuesAreUsageErrorsNamingTheOption) {
  for (const ValueOption& o : kOptions) {
    struct Refused {
      std::vector<std::string> words;
      std::string named;
    };
    const std::string joinedEmpty = std::string(o.joined) + "=";
    const Refused refused[] = {
        {Words(o, {o.given, ""}), o.given},
        {Words(o, {joinedEmpty}), o.joined},
        {Words(o, {o.given, "--quiet"}), o.given},
        {Words(o, {o.given, "--"}), o.given},
        {{o.command.front(), o.given}, o.given},  // the last word: no value at all
    };
    for (const Refused& r : refused) {
      SCOPED_TRACE(Shown(r.words));
      const Inputs inputs;
      const RunResult run = inputs.Run(r.words);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
      EXPECT_EQ(run.err.rfind("cfgcodec: " + r.named + ": ", 0), 0u) << run.err;
      EXPECT_TRUE(run.out.empty());
      EXPECT_TRUE(inputs.Untouched()) << EntriesText(inputs.entries());
    }
  }
}

TEST(CliOptionValue, AnOptionJoinedWithEqualsIsTheValue) {
  for (const ValueOption& o : kOptions) {
    const std::vector<std::string> words = Words(o, {std::string(o.joined) + "=--quiet"});
    SCOPED_TRACE(Shown(words));
    const Inputs inputs;
    const RunResult run = inputs.Run(words);
    EXPECT_EQ(run.status, o.joinedStatus) << run.err;
    if (o.joinedMade != nullptr) {
      EXPECT_TRUE(inputs.Has(o.joinedMade)) << EntriesText(inputs.entries());
    }
    if (o.joinedSays != nullptr) {
      EXPECT_NE(run.err.find(o.joinedSays), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.err.find("is an option"), std::string::npos) << run.err;
  }
}

TEST(CliOptionValue, TheMessageSaysHowToGiveAnOptionAsTheValue) {
  const Inputs inputs;
  const RunResult run = inputs.Run({"encode", "--beside-suffix", "--quiet", "a.ini"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "cfgcodec: --beside-suffix: needs a value, and --quiet is an option; write --beside-suffix=--quiet to "
            "give it as the value (see cfgcodec --help)\n");
  const RunResult shortOne = inputs.Run({"encode", "-o", "-r", "a.ini"});
  EXPECT_EQ(shortOne.err,
            "cfgcodec: -o: needs a value, and -r is an option; write --output=-r to give it as the value (see "
            "cfgcodec --help)\n");
  EXPECT_TRUE(inputs.Untouched());
}

// A value that starts with a dash yet names none of the command's options
// is a value: a suffix such as -encoded, an output named -x.cfg, - itself.
TEST(CliOptionValue, DashedWordsThatNameNoOptionAreValues) {
  const Inputs inputs;
  RunResult run = inputs.Run({"encode", "--beside-suffix", "-old", "a.ini"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(inputs.Has("a-old.ini"));
  const Bytes encoded = LibraryEncode(inputs.Read("a.ini"), kKey);
  EXPECT_EQ(inputs.Read("a-old.ini"), encoded);
  run = inputs.Run({"encode", "-o", "-x.cfg", "a.ini"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(inputs.Read("-x.cfg"), encoded);
  run = inputs.Run({"encode", "-o", "-", "a.ini"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, encoded);
}

}  // namespace
