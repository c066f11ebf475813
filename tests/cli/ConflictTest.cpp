// A text that a merge left with conflict markers, encoded or plain, as users
// meet it: check names the conflict and fails, get, set, unset and diff
// refuse it and point to edit, and show still shows it. Nothing is written.
// The marker rules themselves are table-tested in tests/ini/IniConflictTest.cpp.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ProgramRunner.h"
#include "TempDir.h"

namespace {


// Conflicted text is stored in a temporary folder, encoded or plain, the command-line program is
// run on it, and its exit status, both output streams and sometimes the stored bytes are compared
// exactly. One pair of constants supplies the conflicted text and a clean counterpart, and small
// helpers turn text into file bytes and add the key to a command. The markers enclose only the two
// Timeout lines, so the Log section lies outside the conflict.
const std::string kMerged =
    "[Network]\r\n"
    "<<<<<<< ours\r\n"
    "Timeout=30\r\n"
    "=======\r\n"
    "Timeout=45\r\n"
    ">>>>>>> theirs\r\n"
    "[Log]\r\n"
    "Level=info\r\n";

// Serves as the marker-free control for check and as the other side of each diff.
const std::string kResolved = "[Network]\nTimeout=30\n[Log]\nLevel=info\n";

struct FormCase {
  const char* file;
  bool encoded;
  const char* verdict;  // check's line after "FILE: "
  const char* state;    // check --json's state
};

// The state describes only the encoding, so it stays "sound" or "not-encoded" despite the
// conflict; the verdict text carries both facts.
const FormCase kForms[] = {
    {"merged.cfg", true, "encoded, checksum ok, unresolved merge conflict", "sound"},
    {"merged.ini", false, "not encoded, unresolved merge conflict", "not-encoded"},
};

// The key used here must be the one kKeyText spells, or RunKeyed would decode the file to
// different text and find no markers.
Bytes Stored(const std::string& text, bool encoded) {
  return encoded ? LibraryEncode(ToBytes(text), kKey) : ToBytes(text);
}

// Inserts the option behind the subcommand, so {"check", path} runs as check --key KEY path. The
// list must therefore hold at least the subcommand.
RunResult RunKeyed(std::vector<std::string> args, const std::string& key = kKeyText) {
  args.insert(args.begin() + 1, {"--key", key});
  return RunCfgcodec(args);
}

// Copies byte for byte, so carriage returns survive into the comparisons.
std::string Out(const RunResult& r) { return {r.out.begin(), r.out.end()}; }

TEST(CliConflict, CheckNamesTheConflictAndFails) {
  for (const FormCase& form : kForms) {
    SCOPED_TRACE(form.file);
    TempDir dir;
    const std::string path = dir.file(form.file);
    WriteBytes(path, Stored(kMerged, form.encoded));
    const RunResult plain = RunKeyed({"check", path});
    EXPECT_EQ(plain.status, 1) << plain.err;
    EXPECT_EQ(Out(plain), path + ": " + form.verdict + "\n");

    const RunResult json = RunKeyed({"check", "--json", path});
    EXPECT_EQ(json.status, 1) << json.err;
    const nlohmann::json line = nlohmann::json::parse(Out(json));
    EXPECT_EQ(line.at("state"), form.state);
    // The conflict has its own field, since the state alone would not explain status 1.
    EXPECT_EQ(line.at("conflict"), true);
  }
}

TEST(CliConflict, CheckOfAResolvedTextOrThroughStandardInput) {
  TempDir dir;
  WriteBytes(dir.file("resolved.cfg"), Stored(kResolved, true));
  const RunResult resolved = RunKeyed({"check", "--json", dir.file("resolved.cfg")});
  EXPECT_EQ(resolved.status, 0) << resolved.err;
  // A clean text omits the field entirely rather than reporting false.
  EXPECT_FALSE(nlohmann::json::parse(Out(resolved)).contains("conflict"));

  RunOptions piped;
  piped.input = Stored(kMerged, true);
  // Called directly because RunKeyed takes no run options, which the piped input needs.
  const RunResult standardInput = RunCfgcodec({"check", "--key", kKeyText, "-"}, piped);
  EXPECT_EQ(standardInput.status, 1);
  EXPECT_EQ(Out(standardInput), "standard input: encoded, checksum ok, unresolved merge conflict\n");

  // With CFGCODEC_KEY as with --key.
  WriteBytes(dir.file("merged.cfg"), Stored(kMerged, true));
  RunOptions keyed;
  keyed.env["CFGCODEC_KEY"] = kKeyText;
  EXPECT_EQ(RunCfgcodec({"check", dir.file("merged.cfg")}, keyed).status, 1);
}

TEST(CliConflict, CheckWithAnotherKeySeesTheBytesThatKeyGives) {
  // The checksum covers the stored bytes, so another key still finds the
  // file sound, and its text shows no markers then.
  TempDir dir;
  WriteBytes(dir.file("merged.cfg"), Stored(kMerged, true));
  const RunResult r = RunKeyed({"check", dir.file("merged.cfg")}, "0x11111111");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Out(r), dir.file("merged.cfg") + ": encoded, checksum ok\n");
}

struct ConflictRefusal {
  const char* name;
  std::vector<std::string> args;  // FILE stands for the merged file
  // Refused diffs expect 2, as status 1 already means that the texts differ.
  int status;
};

TEST(CliConflict, ReadersAndWritersRefuseItAndPointToEdit) {
  // Several cases touch only Log, showing that a conflict anywhere blocks the whole file.
  const ConflictRefusal cases[] = {
      {"get a value", {"get", "FILE", "Network", "Timeout"}, 3},
      {"get the sections", {"get", "FILE"}, 3},
      {"get the keys", {"get", "FILE", "Log"}, 3},
      {"set", {"set", "FILE", "Log", "Level", "debug"}, 3},
      {"set several", {"set", "FILE", "Log", "Level", "debug", "Log", "Where", "disk"}, 3},
      {"unset a key", {"unset", "FILE", "Log", "Level"}, 3},
      {"unset a section", {"unset", "FILE", "Network"}, 3},
      {"diff as A", {"diff", "FILE", "OTHER"}, 2},
      {"diff as B", {"diff", "OTHER", "FILE"}, 2},
      {"diff --json", {"diff", "--json", "OTHER", "FILE"}, 2},
      {"diff --text", {"diff", "--text", "FILE", "OTHER"}, 2},
  };
  for (const FormCase& form : kForms) {
    for (const ConflictRefusal& c : cases) {
      SCOPED_TRACE(std::string(form.file) + ": " + c.name);
      // A fresh folder for each case keeps one command's writes from affecting the next.
      TempDir dir;
      const std::string path = dir.file(form.file);
      const Bytes stored = Stored(kMerged, form.encoded);
      WriteBytes(path, stored);
      WriteBytes(dir.file("other.ini"), ToBytes(kResolved));
      // Works on a copy because the same cases run again for the other form, with different paths.
      std::vector<std::string> args = c.args;
      for (std::string& word : args) {
        if (word == "FILE") word = path;
        if (word == "OTHER") word = dir.file("other.ini");
      }
      const RunResult r = RunKeyed(args);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(Out(r), "");
      // The message must name the merged file even when it is diff's second argument.
      EXPECT_EQ(r.err, "cfgcodec: " + path +
                           ": holds unresolved merge conflict markers; resolve them with cfgcodec edit\n");
      // Comparing stored bytes, not decoded text, also catches a rewrite that merely encodes the
      // same content again.
      EXPECT_EQ(ReadBytes(path), stored);
    }
  }
}

TEST(CliConflict, ShowStillShowsTheMarkers) {
  TempDir dir;
  WriteBytes(dir.file("merged.cfg"), Stored(kMerged, true));
  const RunResult r = RunKeyed({"show", dir.file("merged.cfg")});
  EXPECT_EQ(r.status, 0) << r.err;
  // The CR LF line ends must come through unchanged too.
  EXPECT_EQ(Out(r), kMerged);
}

}  // namespace
