// Many files in one call, on every system: trees mirrored under --output-dir
// and round-tripped, --in-place with the skip options, one file's failure
// stopping no other, the refusals that come before anything is written, and
// outputs that do not depend on the number of workers. Links, FIFOs, kills,
// open-file limits and the order of flushes are Linux's (BatchPosixTest.cpp,
// FaultTest.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "CaseNames.h"
#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/platform/Paths.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {

// Every file under `root` by its path relative to it ('/' between parts),
// with its bytes; folders end in '/' and have no bytes.
std::map<std::string, Bytes> Tree(const fs::path& root) {
  std::map<std::string, Bytes> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::u8string rel = entry.path().lexically_relative(root).generic_u8string();
    const std::string name(rel.begin(), rel.end());
    if (entry.is_directory())
      tree[name + "/"] = {};
    else
      tree[name] = ReadBytes(entry.path().string());
  }
  return tree;
}

// Plain files in two levels of folders, and the folder.
std::map<std::string, Bytes> MakePlainTree(const fs::path& root, int files = 3) {
  std::map<std::string, Bytes> made;
  for (const std::string folder : {"", "boards/", "boards/rev2/"}) {
    fs::create_directories(root / folder);
    for (int i = 0; i < files; ++i) {
      const std::string name = folder + "board" + std::to_string(i) + ".ini";
      const Bytes bytes = ToBytes("[Board]\nName=" + name + "\nSerial=" + std::to_string(i * 7919) + "\n");
      WriteBytes((root / name).string(), bytes);
      made[name] = bytes;
    }
  }
  return made;
}

bool HasTemporaryFile(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().filename().string().starts_with(".cfgcodec-")) return true;
  return false;
}

TEST(CliBatch, MirrorsTheTreeEncodingEachFileAsAloneAndDecodesItBack) {
  TempDir dir;
  const auto plain = MakePlainTree(dir.path() / "in");
  WriteBytes(dir.file("extra.ini"), ToBytes("[Extra]\n"));
  const RunResult encoded = RunCfgcodec(
      {"encode", "-r", "--output-dir", dir.file("enc"), dir.file("in"), dir.file("extra.ini")});
  ASSERT_EQ(encoded.status, 0) << encoded.err;
  EXPECT_EQ(encoded.err, "");
  const auto tree = Tree(dir.path() / "enc");
  for (const auto& [name, bytes] : plain)
    EXPECT_EQ(tree.at(name), LibraryEncode(bytes, BuiltInScrambleKey())) << name;
  EXPECT_EQ(tree.at("extra.ini"), LibraryEncode(ToBytes("[Extra]\n"), BuiltInScrambleKey()));
  EXPECT_EQ(tree.size(), plain.size() + 1 + 2) << "the files and the two folders, nothing else";

  const RunResult decoded =
      RunCfgcodec({"decode", "-r", "--output-dir", dir.file("dec"), dir.file("enc")});
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  auto back = Tree(dir.path() / "dec");
  back.erase("extra.ini");
  EXPECT_EQ(back, Tree(dir.path() / "in"));
}

TEST(CliBatch, OneFileFailingStopsNoOtherAndEachFailureHasItsLine) {
  TempDir dir;
  const fs::path in = dir.path() / "in";
  const auto plain = MakePlainTree(in, 2);
  // Decoding: every file encoded but one, and one output folder that cannot
  // be made because a file stands at its name.
  for (const auto& [name, bytes] : plain) WriteBytes((in / name).string(), LibraryEncode(bytes, BuiltInScrambleKey()));
  WriteBytes((in / "notes.ini").string(), ToBytes("[Not]\nencoded=1\n"));
  fs::create_directories(dir.path() / "out");
  WriteBytes(dir.file("out/boards"), ToBytes("a file where a folder is wanted\n"));

  const RunResult r = RunCfgcodec({"decode", "-r", "--output-dir", dir.file("out"), in.string()});
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> lines = Lines(r.err);
  // Two files under boards/ and two under boards/rev2/ cannot get their folder.
  ASSERT_EQ(lines.size(), 5u) << r.err;
  int notEncoded = 0, noFolder = 0;
  for (const std::string& line : lines) {
    // A walked file's name is its folder and name joined by the system's rule.
    notEncoded += line == "cfgcodec: " + platform::JoinPath(in.string(), "notes.ini") +
                              ": not an encoded configuration file";
    noFolder += line.starts_with("cfgcodec: " + platform::JoinPath(dir.file("out"), "boards")) &&
                line.find("cannot create its folder") != std::string::npos;
  }
  EXPECT_EQ(notEncoded, 1) << r.err;
  EXPECT_EQ(noFolder, 4) << r.err;
  for (const std::string name : {"board0.ini", "board1.ini"})
    EXPECT_EQ(ReadBytes(dir.file("out/" + name)), plain.at(name));
  EXPECT_EQ(ReadBytes(dir.file("out/boards")), ToBytes("a file where a folder is wanted\n"));
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "notes.ini"));
  EXPECT_FALSE(HasTemporaryFile(dir.path()));
}

// Decode with --in-place over a mix of encoded and plain files, and encode
// back with --skip-encoded over the same mix.
TEST(CliBatch, InPlaceWithTheSkipOptionsLeavesTheOtherKindAlone) {
  TempDir dir;
  const Bytes plainA = ToBytes("[A]\nx=1\n"), plainB = ToBytes("[B]\ny=2\n");
  const Bytes encodedA = LibraryEncode(plainA, BuiltInScrambleKey());
  WriteBytes(dir.file("a.cfg"), encodedA);
  WriteBytes(dir.file("b.ini"), plainB);

  // Without --skip-plain the plain file fails and stays as it was.
  RunResult r = RunCfgcodec({"decode", "--in-place", dir.file("a.cfg"), dir.file("b.ini")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cfgcodec: " + dir.file("b.ini") + ": not an encoded configuration file\n");
  EXPECT_EQ(ReadBytes(dir.file("a.cfg")), plainA);
  EXPECT_EQ(ReadBytes(dir.file("b.ini")), plainB);

  WriteBytes(dir.file("a.cfg"), encodedA);
  r = RunCfgcodec({"decode", "--in-place", "--skip-plain", dir.file("a.cfg"), dir.file("b.ini")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes(dir.file("a.cfg")), plainA);
  EXPECT_EQ(ReadBytes(dir.file("b.ini")), plainB);

  WriteBytes(dir.file("a.cfg"), encodedA);
  r = RunCfgcodec({"encode", "--in-place", "--skip-encoded", dir.file("a.cfg"), dir.file("b.ini")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.file("a.cfg")), encodedA) << "an encoded file was encoded again";
  EXPECT_EQ(ReadBytes(dir.file("b.ini")), LibraryEncode(plainB, BuiltInScrambleKey()));

  // With --output-dir a skipped file is left out of the folder.
  r = RunCfgcodec({"decode", "--skip-plain", "--output-dir", dir.file("out"), dir.file("a.cfg"), dir.file("c.ini")});
  EXPECT_EQ(r.status, 1) << "c.ini is missing: " << r.err;
  WriteBytes(dir.file("c.ini"), plainB);
  r = RunCfgcodec({"decode", "--skip-plain", "--output-dir", dir.file("out2"), dir.file("a.cfg"), dir.file("c.ini")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FolderEntries(dir.path() / "out2"), std::vector<std::string>{"a.cfg"});
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the scratch folder
  const char* says;               // part of the one line on standard error
};

class CliBatchRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CliBatchRefusal, ComesBeforeAnythingIsWritten) {
  TempDir dir;
  MakePlainTree(dir.path() / "in", 2);
  fs::create_directories(dir.path() / "other");
  WriteBytes(dir.file("other/board0.ini"), ToBytes("[Other]\n"));
  const auto before = Tree(dir.path());
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args)
    args.push_back(arg.starts_with("@") ? (dir.path() / arg.substr(1)).string() : arg);
  const RunResult r = RunCfgcodec(args);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
  EXPECT_EQ(Tree(dir.path()), before) << "something was written";
}

const RefusalCase kRefusalCases[] = {
    {"several_inputs_without_a_destination", {"encode", "@in/board0.ini", "@in/board1.ini"}, "need --output-dir"},
    {"a_folder_without_a_destination", {"encode", "-r", "@in"}, "need --output-dir"},
    {"one_output_for_several_inputs", {"encode", "-o", "@x.cfg", "@in/board0.ini", "@in/board1.ini"}, "-o names"},
    {"standard_input_among_several", {"encode", "--output-dir", "@out", "-", "@in/board0.ini"}, "standard input"},
    {"output_folder_inside_the_walked_tree", {"encode", "-r", "--output-dir", "@in/boards/enc", "@in"}, "being walked"},
    {"output_folder_is_the_walked_tree", {"decode", "-r", "--output-dir", "@in", "@in"}, "being walked"},
    {"one_name_from_two_folders", {"encode", "--output-dir", "@out", "@in/board0.ini", "@other/board0.ini"},
     "is the output of both"},
    {"one_file_twice_in_place", {"encode", "--in-place", "@in/board0.ini", "@in/boards/../board0.ini"},
     "is the output of both"},
    {"an_output_that_is_another_input", {"encode", "--output-dir", "@in", "@other/board0.ini", "@in/board0.ini"},
     "is the output of"},
    {"an_output_that_is_an_earlier_input",
     {"encode", "-r", "--output-dir", "@other", "@other/boards/board0.ini", "@in"},
     "and the input of"},
    {"a_walked_file_and_a_named_one_with_one_output",
     {"encode", "-r", "--output-dir", "@out", "@in", "@other/board0.ini"}, "is the output of both"},
    {"a_walked_output_that_a_named_file_reads",
     {"decode", "-r", "--output-dir", "@other", "@in", "@other/board0.ini"}, "and the input of"},
    {"two_destinations", {"encode", "--in-place", "--output-dir", "@out", "@in/board0.ini"}, "excludes"},
};
INSTANTIATE_TEST_SUITE_P(Cases, CliBatchRefusal, ::testing::ValuesIn(kRefusalCases), CaseName<RefusalCase>);

TEST(CliBatch, OutputsAreTheSameWhateverTheNumberOfWorkers) {
  TempDir dir;
  MakePlainTree(dir.path() / "in", 40);
  std::vector<std::map<std::string, Bytes>> results;
  const std::vector<std::vector<std::string>> variants = {{"-j", "1"}, {"-j", "8"}, {"-j", "8", "--no-sync"}};
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const std::string out = dir.file("out" + std::to_string(i));
    std::vector<std::string> args{"encode", "-r", "--output-dir", out, dir.file("in")};
    args.insert(args.end(), variants[i].begin(), variants[i].end());
    const RunResult r = RunCfgcodec(args);
    ASSERT_EQ(r.status, 0) << r.err;
    results.push_back(Tree(out));
  }
  EXPECT_EQ(results[0].size(), 3u * 40u + 2u);
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0], results[2]);
}

}  // namespace
