// check --json as scripts and CI read it, on every system: each line parsed
// by a real JSON parser, one object a file with its state and size, the
// reason of an error, -r walking folders, and exit statuses as in the plain
// form. Names that are not UTF-8, or hold what JSON escapes, are POSIX-only
// (CheckJsonPosixTest.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;
using nlohmann::json;

namespace {


// Each line of standard output, parsed; a line that is not one JSON object
// fails the test.
std::vector<json> Objects(const RunResult& r) {
  std::vector<json> objects;
  for (const std::string& line : Lines(std::string(r.out.begin(), r.out.end()))) {
    json parsed = json::parse(line, nullptr, false);
    EXPECT_TRUE(parsed.is_object()) << line;
    objects.push_back(std::move(parsed));
  }
  return objects;
}

struct JsonCase {
  const char* file;
  Bytes bytes;        // nothing written when `missing`
  const char* state;
  bool missing = false;
};

TEST(CliCheckJson, OneObjectPerFileWithItsStateSizeAndReason) {
  const Bytes good = LibraryEncode(RandomBytes(999, 2), kKey);
  Bytes bad = good;
  bad[4] ^= 0x80;  // a checksum byte
  const JsonCase cases[] = {
      {"good.cfg", good, "sound"},
      {"bad.cfg", bad, "checksum-mismatch"},
      {"short.cfg", {0x8A, 0xC3, 0x12}, "header-truncated"},
      {"plain.ini", ToBytes("[a]\nb=c\n"), "not-encoded"},
      {"empty.ini", {}, "not-encoded"},
      {"missing.cfg", {}, "error", true},
  };
  TempDir dir;
  std::vector<std::string> args = {"check", "--json"};
  for (const JsonCase& c : cases) {
    if (!c.missing) WriteBytes(dir.file(c.file), c.bytes);
    args.push_back(dir.file(c.file));
  }
  const RunResult r = RunCfgcodec(args);
  EXPECT_EQ(r.status, 1);
  const std::vector<json> objects = Objects(r);
  ASSERT_EQ(objects.size(), std::size(cases));
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const JsonCase& c = cases[i];
    const json& o = objects[i];
    SCOPED_TRACE(c.file);
    EXPECT_EQ(o.at("path"), dir.file(c.file));
    EXPECT_EQ(o.at("state"), c.state);
    EXPECT_FALSE(o.contains("path_hex"));
    if (c.missing) {
      EXPECT_FALSE(o.contains("size"));
      EXPECT_EQ(o.at("error"), "cannot read the input: " + OpenFailureText(dir.file(c.file)));
    } else {
      EXPECT_EQ(o.at("size"), c.bytes.size());
      EXPECT_FALSE(o.contains("error"));
    }
  }
  // The failure keeps its line on standard error too.
  EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;

  const RunResult sound = RunCfgcodec({"check", "--json", dir.file("good.cfg")});
  EXPECT_EQ(sound.status, 0) << sound.err;
  ASSERT_EQ(Objects(sound).size(), 1u);
  EXPECT_EQ(Objects(sound)[0].at("state"), "sound");

  RunOptions fromPipe;
  fromPipe.input = bad;
  const RunResult piped = RunCfgcodec({"check", "--json", "-"}, fromPipe);
  EXPECT_EQ(piped.status, 1);
  ASSERT_EQ(Objects(piped).size(), 1u);
  EXPECT_EQ(Objects(piped)[0].at("path"), "-");
  EXPECT_EQ(Objects(piped)[0].at("state"), "checksum-mismatch");
}

TEST(CliCheckJson, UnicodeNamesComeAsTheyAre) {
  TempDir dir;
  const std::string name = dir.file("a b \xC3\xA9 \xE8\xA8\xAD.cfg");
  WriteBytes(name, LibraryEncode(ToBytes("[S]\n"), kKey));
  const RunResult r = RunCfgcodec({"check", "--json", name});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<json> objects = Objects(r);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].at("path"), name);
}

TEST(CliCheck, RecursiveWalksFoldersInBothForms) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "tree" / "sub");
  const Bytes good = LibraryEncode(ToBytes("[S]\nk=v\n"), kKey);
  WriteBytes(dir.file("tree/a.cfg"), good);
  WriteBytes(dir.file("tree/sub/b.cfg"), good);
  WriteBytes(dir.file("single.cfg"), good);

  const std::string a = (dir.path() / "tree" / "a.cfg").string();
  const std::string b = (dir.path() / "tree" / "sub" / "b.cfg").string();
  const RunResult sound = RunCfgcodec({"check", "-r", "--json", dir.file("tree"), dir.file("single.cfg")});
  EXPECT_EQ(sound.status, 0) << sound.err;
  const std::vector<json> objects = Objects(sound);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0].at("path"), a);
  EXPECT_EQ(objects[1].at("path"), b);
  EXPECT_EQ(objects[2].at("path"), dir.file("single.cfg"));
  for (const json& o : objects) EXPECT_EQ(o.at("state"), "sound");

  WriteBytes(dir.file("tree/sub/plain.ini"), ToBytes("[S]\n"));
  const RunResult mixed = RunCfgcodec({"check", "-r", dir.file("tree")});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(Lines(std::string(mixed.out.begin(), mixed.out.end())),
            (std::vector<std::string>{a + ": encoded, checksum ok", b + ": encoded, checksum ok",
                                      (dir.path() / "tree" / "sub" / "plain.ini").string() + ": not encoded"}));
  EXPECT_EQ(mixed.err, "");
}

}  // namespace
