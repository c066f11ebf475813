// check --json on names only POSIX file systems hold: bytes that are not
// UTF-8 (U+FFFD in "path", every byte in "path_hex"), and a line feed, quotes
// and a backslash, which JSON escapes so that the object keeps its one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;
using nlohmann::json;
using namespace std::string_literals;

namespace {

struct NameCase {
  const char* label;
  std::string name;
  std::string shown;    // "path" as parsed
  bool hex;             // whether "path_hex" is there (with the whole path's bytes)
};

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

TEST(CliCheckJson, NamesThatAreNotUtf8OrHoldLineFeeds) {
  const NameCase cases[] = {
      {"a byte that is not UTF-8", "bad\xFFname.cfg", "bad\xEF\xBF\xBDname.cfg", true},
      {"a cut sequence", "cut\xC3.cfg", "cut\xEF\xBF\xBD.cfg", true},
      {"a line feed", "two\nlines.cfg", "two\nlines.cfg", false},
      {"quotes and a backslash", "a \"b\" \\c.cfg", "a \"b\" \\c.cfg", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string path = dir.file(c.name);
    WriteBytes(path, LibraryEncode(ToBytes("[S]\n"), 0u));
    const RunResult r = RunCfgcodec({"check", "--json", path});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(std::string(r.out.begin(), r.out.end()));
    ASSERT_EQ(lines.size(), 1u);
    const json o = json::parse(lines[0]);
    EXPECT_EQ(o.at("path"), dir.path().string() + "/" + c.shown);
    if (c.hex) {
      EXPECT_EQ(o.at("path_hex"), Hex(path));
    } else {
      EXPECT_FALSE(o.contains("path_hex"));
    }
    EXPECT_EQ(o.at("state"), "sound");
  }
}

}  // namespace

namespace {

std::vector<json> JsonLines(const RunResult& r) {
  std::vector<json> objects;
  for (const std::string& line : Lines(std::string(r.out.begin(), r.out.end())))
    objects.push_back(json::parse(line));
  return objects;
}

// A tree as CI checks it: .git left out by --exclude, a link that the walk
// skips with a record of its own, the counts last; and --files-from, whose
// empty list checks nothing.
TEST(CliCheckJson, EveryOutcomeOfAWalkHasARecordAndTheSummaryComesLast) {
  TempDir dir;
  const Bytes sound = LibraryEncode(ToBytes("[a]\nb=1\n"), 0x1234ABCDu);
  std::filesystem::create_directories(dir.file("tree/.git/objects"));
  WriteBytes(dir.file("tree/.git/config"), ToBytes("[core]\n"));
  WriteBytes(dir.file("tree/a.cfg"), sound);
  WriteBytes(dir.file("tree/plain.ini"), ToBytes("[a]\nb=1\n"));
  std::filesystem::create_symlink("a.cfg", dir.file("tree/link.cfg"));

  const RunResult r = RunCfgcodec({"check", "--json", "--summary", "--key", "0x1234ABCD", "--exclude", ".git",
                                   "-r", dir.file("tree")});
  EXPECT_EQ(r.status, 1) << r.err;
  std::map<std::string, std::string> states;
  const std::vector<json> records = JsonLines(r);
  ASSERT_FALSE(records.empty());
  for (std::size_t i = 0; i + 1 < records.size(); ++i)
    states[records[i].at("path").get<std::string>()] = records[i].at("state").get<std::string>();
  const std::map<std::string, std::string> expected = {{dir.file("tree/a.cfg"), "sound"},
                                                       {dir.file("tree/plain.ini"), "not-encoded"},
                                                       {dir.file("tree/link.cfg"), "skipped"}};
  EXPECT_EQ(states, expected);
  EXPECT_EQ(records.back().at("summary"),
            json({{"files", 2}, {"sound", 1}, {"unsound", 1}, {"errors", 0}, {"skipped", 1}}));

  RunOptions emptyList;
  emptyList.input = Bytes{};
  const RunResult none = RunCfgcodec({"check", "--files-from", "-"}, emptyList);
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, Bytes{});

  RunOptions list;
  list.input = ToBytes("a.cfg\0plain.ini\0"s);
  list.workingFolder = dir.file("tree");
  const RunResult listed = RunCfgcodec({"check", "--quiet", "--key", "0x1234ABCD", "--files-from", "-", "-0"}, list);
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(std::string(listed.out.begin(), listed.out.end()), "plain.ini: not encoded\n");
}

}  // namespace
