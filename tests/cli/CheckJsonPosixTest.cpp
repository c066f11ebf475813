// check --json on names only POSIX file systems hold: bytes that are not
// UTF-8 (U+FFFD in "path", every byte in "path_hex"), and a line feed, quotes
// and a backslash, which JSON escapes so that the object keeps its one line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;
using nlohmann::json;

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
