// Pieces of the command line tested in-process, on every system: how messages
// escape names and shorten long ones, which paths are descriptor names, changes made one after
// another to a text streamed in pieces, which merge-driver argument is which,
// diff's unified diff of two texts, the batch workers running every index
// once, the name --beside-suffix writes and the text of cfgcodecw.exe's box.
// The descriptor-backed text stream has a test file per system
// (DescriptorStream*Test.cpp).
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Beside.h"
#include "DescriptorNames.h"
#include "Diff.h"
#include "FileText.h"
#include "MergeDriver.h"
#include "Messages.h"
#include "ResultBox.h"
#include "WorkerPool.h"

using namespace cfgcodec;

namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  std::string shown;
};

// Boundaries on both sides of every escaped range, valid UTF-8 that must pass
// untouched, and the ways a byte sequence can fail to be UTF-8.
const EscapeCase kEscapeCases[] = {
    {"plain ASCII", "dir/my config.ini", "dir/my config.ini"},
    {"backslash stays", "a\\x41", "a\\x41"},
    {"line feed and carriage return", "a\nb\rc", "a\\x0Ab\\x0Dc"},
    {"NUL, escape and DEL", std::string("\0\x1B\x7F", 3), "\\x00\\x1B\\x7F"},
    {"two-byte letter", "caf\xC3\xA9", "caf\xC3\xA9"},
    {"three-byte characters", "\xE8\xA8\xAD\xE5\xAE\x9A.ini", "\xE8\xA8\xAD\xE5\xAE\x9A.ini"},
    {"four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"first C1 control", "\xC2\x80", "\\u0080"},
    {"CSI", "\xC2\x9B" "1m", "\\u009B1m"},
    {"last C1 control", "\xC2\x9F", "\\u009F"},
    {"no-break space after C1", "\xC2\xA0", "\xC2\xA0"},
    {"arabic letter mark", "\xD8\x9C", "\\u061C"},
    {"arabic semicolon before it", "\xD8\x9B", "\xD8\x9B"},
    {"zero width joiner stays", "\xE2\x80\x8D", "\xE2\x80\x8D"},
    {"left-to-right mark", "\xE2\x80\x8E", "\\u200E"},
    {"right-to-left mark", "\xE2\x80\x8F", "\\u200F"},
    {"hyphen after the marks", "\xE2\x80\x90", "\xE2\x80\x90"},
    {"line separator", "\xE2\x80\xA8", "\\u2028"},
    {"paragraph separator", "\xE2\x80\xA9", "\\u2029"},
    {"left-to-right embedding", "\xE2\x80\xAA", "\\u202A"},
    {"right-to-left override in a name", "evil\xE2\x80\xAEini.txt", "evil\\u202Eini.txt"},
    {"narrow no-break space after overrides", "\xE2\x80\xAF", "\xE2\x80\xAF"},
    {"before the isolates", "\xE2\x81\xA5", "\xE2\x81\xA5"},
    {"left-to-right isolate", "\xE2\x81\xA6", "\\u2066"},
    {"pop directional isolate", "\xE2\x81\xA9", "\\u2069"},
    {"after the isolates", "\xE2\x81\xAA", "\xE2\x81\xAA"},
    {"lone continuation byte", "\x9B" "1m", "\\x9B1m"},
    {"Latin-1 name", "caf\xE9.ini", "caf\\xE9.ini"},
    {"sequence cut at the end", "a\xE2\x80", "a\\xE2\\x80"},
    {"sequence cut by ASCII", "\xE2\x80" "a", "\\xE2\\x80a"},
    {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
    {"overlong three bytes", "\xE0\x80\x80", "\\xE0\\x80\\x80"},
    {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"never a lead byte", "\xF8\x88\x80\x80\x80", "\\xF8\\x88\\x80\\x80\\x80"},
};

TEST(Printable, EscapesWhatCouldMisleadAndNothingElse) {
  for (const EscapeCase& c : kEscapeCases) {
    EXPECT_EQ(Printable(c.text), c.shown) << c.name;
    // Messages escape names that were already escaped for display.
    EXPECT_EQ(Printable(c.shown), c.shown) << c.name << ", escaped twice";
  }
}

TEST(Printable, ReportFailureEscapesSubjectAndReason) {
  std::ostringstream err;
  ReportFailure(err, {"a\xE2\x80\xAE\n", "bad\x9B"});
  EXPECT_EQ(err.str(), "cfgcodec: a\\u202E\\x0A: bad\\x9B\n");
}

// Long names in messages: at most 256 bytes as shown, the middle cut out
// between whole characters and escapes, the start taking at most half.
std::string Times(std::string_view unit, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

struct ShortenCase {
  const char* name;
  std::string text;   // the name as given
  std::string shown;  // as a message shows it
};

const ShortenCase kShortenCases[] = {
    {"short name stays", "dir/a.ini", "dir/a.ini"},
    {"exactly 256 bytes stay", Times("a", 256), Times("a", 256)},
    {"257 bytes are cut", Times("h", 130) + Times("t", 127), Times("h", 126) + "..." + Times("t", 127)},
    {"two-byte characters are not cut", Times("\xC3\xA9", 200),
     Times("\xC3\xA9", 63) + "..." + Times("\xC3\xA9", 63)},
    {"three-byte characters are not cut", Times("\xE8\xA8\xAD", 100),
     Times("\xE8\xA8\xAD", 42) + "..." + Times("\xE8\xA8\xAD", 42)},
    {"four-byte characters are not cut", Times("\xF0\x9F\x98\x80", 80),
     Times("\xF0\x9F\x98\x80", 31) + "..." + Times("\xF0\x9F\x98\x80", 32)},
    {"escapes are not cut", Times("\n", 100), Times("\\x0A", 31) + "..." + Times("\\x0A", 32)},
    {"an escape across the middle goes whole", Times("a", 125) + "\n" + Times("b", 200),
     Times("a", 125) + "..." + Times("b", 128)},
    {"a code point escape goes whole", Times("a", 124) + "\xE2\x80\xAE" + Times("b", 200),
     Times("a", 124) + "..." + Times("b", 129)},
    {"bytes that are not UTF-8 are escapes", Times("\xFF", 100), Times("\\xFF", 31) + "..." + Times("\\xFF", 32)},
    {"256 bytes once escaped stay", Times("a", 252) + "\n", Times("a", 252) + "\\x0A"},
    {"257 bytes once escaped are cut", Times("a", 253) + "\n", Times("a", 126) + "..." + Times("a", 123) + "\\x0A"},
};

TEST(ShortenedName, KeepsStartAndEndOfLongNames) {
  for (const ShortenCase& c : kShortenCases) {
    EXPECT_EQ(NameInMessage(c.text), c.shown) << c.name;
    EXPECT_LE(NameInMessage(c.text).size(), kLongestShownName) << c.name;
    // Already shown names come back the same: messages show names twice over.
    EXPECT_EQ(ShortenedName(Printable(c.text)), c.shown) << c.name;
  }
}

TEST(ShortenedName, ReportFailureShortensTheSubjectOnly) {
  std::ostringstream err;
  const std::string reason = "cannot read the input: " + Times("r", 300);
  ReportFailure(err, {Times("n", 400), reason});
  EXPECT_EQ(err.str(), "cfgcodec: " + Times("n", 126) + "..." + Times("n", 127) + ": " + reason + "\n");
}

struct NameCase {
  const char* path;
  std::optional<int> descriptor;
};

TEST(NamedDescriptor, KnowsTheSystemsSpellingsOnly) {
  const NameCase cases[] = {
      {"/dev/stdin", 0},
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/fd/0", 0},
      {"/dev/fd/17", 17},
      {"/proc/self/fd/1", 1},
      {"/proc/thread-self/fd/2", 2},
      {"//dev///stdout", 1},
      {"/dev/./fd/./1", 1},
      {"/dev/fd/01", kUnusableDescriptor},
      {"/dev/fd/-1", kUnusableDescriptor},
      {"/dev/fd/+1", kUnusableDescriptor},
      {"/dev/fd/1x", kUnusableDescriptor},
      {"/dev/fd/2147483648", kUnusableDescriptor},
      {"/proc/self/fd/", std::nullopt},
      {"/dev/fd", std::nullopt},
      {"/dev/stdout/x", std::nullopt},
      {"/dev/stdouts", std::nullopt},
      {"dev/stdout", std::nullopt},
      {"/dev/../dev/stdout", std::nullopt},
      {"/proc/1/fd/1", kNumberedProcessDescriptor},
      {"/proc/4242/fd/3", kNumberedProcessDescriptor},
      {"/proc/4242/task/4243/fd/0", kNumberedProcessDescriptor},
      {"/proc/self/task/4243/fd/1", 1},
      {"/proc/4242/fd", std::nullopt},
      {"/proc/4242/cwd", std::nullopt},
      {"/proc/x42/fd/1", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
  };
  for (const NameCase& c : cases) EXPECT_EQ(NamedDescriptor(c.path), c.descriptor) << c.path;
}

// What the changes give made one after another on a whole text in memory.
std::string AppliedInTurn(std::string text, const std::vector<TextChange>& changes) {
  for (const TextChange& c : changes)
    text = text.substr(0, c.begin) + c.insert + text.substr(c.end);
  return text;
}

// Each change is at its place in the text the ones before it left: a later
// one may touch what an earlier one inserted, or land before or after it.
TEST(ChangedText, MakesItsChangesInTurnWhereverPiecesCut) {
  const std::string text = "[S]\nk=1\n[T]\nj=2\n";
  const std::vector<std::vector<TextChange>> cases = {
      {},
      {{6, 7, "30"}},                                 // a value
      {{6, 7, "30"}, {4, 4, "new=1\n"}},              // then a line before it
      {{16, 16, "[U]\nx=1\n"}, {14, 18, ""}},        // an append, then a cut across its start
      {{0, 8, ""}, {0, 0, "; top\n"}},                // a section removed, then an insertion at the start
      {{4, 8, ""}, {4, 4, "a=1\n"}, {0, 16, "all"}},  // the last one replaces everything
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string expected = AppliedInTurn(text, cases[i]);
    for (std::size_t size = 1; size <= text.size(); ++size) {
      SCOPED_TRACE("case " + std::to_string(i) + ", pieces of " + std::to_string(size));
      std::string out;
      ChangedText changed(cases[i], [&](const std::uint8_t* data, std::size_t n) {
        out.append(reinterpret_cast<const char*>(data), n);
        return 0;
      });
      for (std::size_t at = 0; at < text.size(); at += size)
        ASSERT_EQ(changed.Write(reinterpret_cast<const std::uint8_t*>(text.data()) + at,
                                std::min(size, text.size() - at)), 0);
      ASSERT_EQ(changed.Finish(), 0);
      EXPECT_EQ(out, expected);
    }
  }
}

TEST(ChangedText, ASinkErrorStopsIt) {
  const std::vector<TextChange> changes = {{1, 1, "x"}};
  ChangedText changed(changes, [](const std::uint8_t*, std::size_t) { return 28; });
  const std::string text = "abc";
  EXPECT_EQ(changed.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 28);
}

struct MergeArgumentsCase {
  std::vector<std::string> rest;  // after %O %A %B
  bool accepted;
  std::optional<std::string> markerSize;
  std::optional<std::string> path;
  std::optional<std::string> firstLabel;
};

// Every form git can be configured to pass, and counts that fit none: %L is
// told from %P by being digits only, the labels come as three.
TEST(MergeDriverArguments, TellsEachFormApart) {
  const MergeArgumentsCase cases[] = {
      {{}, true, std::nullopt, std::nullopt, std::nullopt},
      {{"7"}, true, "7", std::nullopt, std::nullopt},
      {{"a.cfg"}, true, std::nullopt, "a.cfg", std::nullopt},
      {{"7", "a.cfg"}, true, "7", "a.cfg", std::nullopt},
      {{"ours", "base", "theirs"}, true, std::nullopt, std::nullopt, "ours"},
      {{"7", "ours", "base", "theirs"}, true, "7", std::nullopt, "ours"},
      {{"7", "a.cfg", "ours", "base", "theirs"}, true, "7", "a.cfg", "ours"},
      {{"a.cfg", "ours", "base", "theirs"}, true, std::nullopt, "a.cfg", "ours"},
      {{"7x", "a.cfg"}, false, std::nullopt, std::nullopt, std::nullopt},
      {{"7", "a.cfg", "ours", "base", "theirs", "more"}, false, std::nullopt, std::nullopt, std::nullopt},
      {{"a.cfg", "ours"}, false, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const MergeArgumentsCase& c : cases) {
    std::string joined;
    for (const std::string& word : c.rest) joined += word + " ";
    SCOPED_TRACE(joined);
    MergeRequest request;
    std::string problem;
    ASSERT_EQ(ReadMergeOptions(c.rest, request, problem), c.accepted);
    EXPECT_EQ(problem.empty(), c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(request.markerSize, c.markerSize);
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.labels[0], c.firstLabel);
    if (c.firstLabel) {
      EXPECT_EQ(request.labels[2], std::optional<std::string>("theirs"));
    }
  }
}

struct UnifiedCase {
  const char* name;
  std::string a;
  std::string b;
  std::string hunks;  // the diff after its two header lines
};

// Hunks that merge when their contexts touch and split when they do not,
// ranges of no lines, and the last line without a line end.
TEST(UnifiedDiff, HunksRangesAndLastLines) {
  const std::string ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
  const UnifiedCase cases[] = {
      {"the same", ten, ten, ""},
      {"one line changed", ten, "1\n2\n3\n4\nfive\n6\n7\n8\n9\n10\n",
       "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
      {"changes six lines apart share a hunk", "a\n1\n2\n3\n4\n5\n6\nb\n", "A\n1\n2\n3\n4\n5\n6\nB\n",
       "@@ -1,8 +1,8 @@\n-a\n+A\n 1\n 2\n 3\n 4\n 5\n 6\n-b\n+B\n"},
      {"seven apart split", "a\n1\n2\n3\n4\n5\n6\n7\nb\n", "A\n1\n2\n3\n4\n5\n6\n7\nB\n",
       "@@ -1,4 +1,4 @@\n-a\n+A\n 1\n 2\n 3\n@@ -6,4 +6,4 @@\n 5\n 6\n 7\n-b\n+B\n"},
      {"from nothing", "", "x\n", "@@ -0,0 +1 @@\n+x\n"},
      {"added at the end", "x\n", "x\ny\n", "@@ -1 +1,2 @@\n x\n+y\n"},
      {"last line end added", "x", "x\n", "@@ -1 +1 @@\n-x\n\\ No newline at end of file\n+x\n"},
      {"a line moved", "a\nb\nc\n", "b\nc\na\n", "@@ -1,3 +1,3 @@\n-a\n b\n c\n+a\n"},
  };
  for (const UnifiedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string diff = UnifiedDiff(c.a, c.b, "A", "B");
    EXPECT_EQ(diff, c.hunks.empty() ? "" : "--- A\n+++ B\n" + c.hunks);
  }
}

// The workers hand out runs of indexes: whatever the numbers of threads and
// indexes, and over rounds of a reused pool, every index runs exactly once.
TEST(Workers, RunEveryIndexOnceInEveryRound) {
  for (const unsigned threads : {1u, 3u, 8u}) {
    Workers pool(threads);
    for (const std::size_t count : {std::size_t{1}, std::size_t{7}, std::size_t{255}, std::size_t{5000}}) {
      std::vector<std::atomic<int>> calls(count);
      pool.Run(count, [&](std::size_t i) { calls[i].fetch_add(1); });
      std::size_t wrong = 0;
      for (const std::atomic<int>& c : calls) wrong += c.load() != 1;
      EXPECT_EQ(wrong, 0u) << threads << " threads, " << count << " indexes";
    }
  }
}

}  // namespace

namespace {

struct BesideCase {
  const char* input;
  const char* beside;
};

// The suffix goes before the last extension; a name with none, or whose only
// dot starts it, gets it at the end; the folder part is never touched.
TEST(BesideName, SuffixBeforeTheLastExtensionOfTheNameOnly) {
  const BesideCase cases[] = {
      {"a.ini", "a-encoded.ini"},
      {"dir/a.cfg", "dir/a-encoded.cfg"},
      {"a.tar.gz", "a.tar-encoded.gz"},
      {"notes", "notes-encoded"},
      {".profile", ".profile-encoded"},
      {"dir.d/notes", "dir.d/notes-encoded"},
      {"a.", "a-encoded."},
  };
  for (const BesideCase& c : cases) EXPECT_EQ(BesideName(c.input, "-encoded"), c.beside) << c.input;
}

TEST(BesideName, SuffixesThatWouldLeaveTheFolderAreRefused) {
  EXPECT_FALSE(BesideSuffixProblem("-encoded"));
  EXPECT_FALSE(BesideSuffixProblem(".copy"));
  for (const std::string& bad : std::vector<std::string>{"", "/x", "-a/b", "..\\x", "C:", std::string("a\0b", 3)})
    EXPECT_TRUE(BesideSuffixProblem(bad)) << Printable(bad);
}

// No box for a quiet success; a silent failure still gets one; a long text
// keeps its first thirty lines and counts the rest.
TEST(ResultBox, TextForEachKindOfRun) {
  EXPECT_FALSE(ResultBoxText("", 0));
  EXPECT_EQ(ResultBoxText("a.cfg: sound\n", 0), "a.cfg: sound");
  EXPECT_EQ(ResultBoxText("cfgcodec: a: one\ncfgcodec: b: two", 1), "cfgcodec: a: one\ncfgcodec: b: two");
  EXPECT_EQ(ResultBoxText("", 1), "cfgcodec ended with exit status 1 and printed nothing.");
  std::string thirty, more;
  for (int i = 1; i <= 30; ++i) thirty += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(ResultBoxText(thirty, 1), thirty.substr(0, thirty.size() - 1));
  more = thirty + "line 31\nline 32";
  EXPECT_EQ(ResultBoxText(more, 1),
            thirty + "... and 2 more lines: run cfgcodec.exe in a terminal to see them all.");
}

}  // namespace
