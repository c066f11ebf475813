// The file layer's face: the skip rule that the batch and its dry run share,
// what it reads being read again by the transform, and the group commit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CodecFiles.h"
#include "cfgcodec/file/Operations.h"

using namespace cfgcodec;
using namespace cfgcodec_test;

namespace {

// Checks three views of one skip decision against a single table: the batch's on an opened input,
// the dry run's prediction on that same input, and the answer for a file given by name. The tests
// write real files into a scratch folder and open them through the file layer. From there the
// calls run in a fixed order: open, decide, prepare the output, then publish it alone or commit it
// with a group. Each step works on the object the step before it filled.
enum class SampleContent { Plain, Sound, Damaged, Empty };

Bytes ContentOf(SampleContent content) {
  const Bytes sound = {0x8A, 0xC3, 0x00, 0x00, 0x00, 0x00};  // the empty text, encoded
  switch (content) {
    case SampleContent::Plain: return ToBytes("[Network]\nTimeout=30\n");
    case SampleContent::Sound: return sound;
    // Starts with the same two bytes as the sound sample but differs after them. The table expects
    // encoding with kSkipEncoded to transform it, so the signature alone does not get a file
    // skipped.
    case SampleContent::Damaged: return {0x8A, 0xC3, 0x01, 0x02, 0x03, 0x04, 0x41};
    case SampleContent::Empty: break;
  }
  return {};
}

struct DecisionCase {
  const char* name;
  Direction direction;
  SkipRules rules;
  SampleContent content;
  InputDecision decision;   // DecideInput's, as the batch asks
  // Compared only when the decision is Transform; the LeftAlone rows carry Success as a filler.
  CodecStatus predicted;    // PredictTransform's after Transform, as the dry run asks
  bool leavesFileAlone;     // the same rule by the file's name
};

class Decisions : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Decisions, OneRuleForTheRunTheDryRunAndANamedFile) {
  const DecisionCase& c = GetParam();
  TempDir dir;
  const std::string input = dir.file("input");
  WriteBytes(input, ContentOf(c.content));

  OpenedInput opened;
  ASSERT_TRUE(opened.Open(input.c_str()).ok());
  CodecResult why;
  EXPECT_EQ(DecideInput(c.direction, c.rules, opened, why), c.decision);
  // Leaving a file alone is not a failure, so the result stays ok for either decision.
  EXPECT_TRUE(why.ok());
  if (c.decision == InputDecision::Transform) {
    // Asked of the input DecideInput has already read from, and without a key. Damaged content is
    // still predicted to succeed.
    EXPECT_EQ(PredictTransform(c.direction, opened).status, c.predicted);
  }
  EXPECT_EQ(LeavesFileAlone(c.direction, c.rules, input.c_str()), c.leavesFileAlone);
}

constexpr SkipRules kNoSkip{};
// The first flag skips plain input, the second encoded input. Plain text under Decode is thus left
// alone with this rule, while with kNoSkip it goes on and is predicted NotEncoded.
constexpr SkipRules kSkipPlain{true, false};
constexpr SkipRules kSkipEncoded{false, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, Decisions,
    ::testing::Values(
        DecisionCase{"decode_plain", Direction::Decode, kNoSkip, SampleContent::Plain, InputDecision::Transform,
                     CodecStatus::NotEncoded, false},
        DecisionCase{"decode_plain_skipped", Direction::Decode, kSkipPlain, SampleContent::Plain, InputDecision::LeftAlone,
                     CodecStatus::Success, true},
        DecisionCase{"decode_empty_skipped", Direction::Decode, kSkipPlain, SampleContent::Empty, InputDecision::LeftAlone,
                     CodecStatus::Success, true},
        DecisionCase{"decode_sound_with_skip", Direction::Decode, kSkipPlain, SampleContent::Sound, InputDecision::Transform,
                     CodecStatus::Success, false},
        DecisionCase{"decode_damaged_with_skip", Direction::Decode, kSkipPlain, SampleContent::Damaged,
                     InputDecision::Transform, CodecStatus::Success, false},
        DecisionCase{"encode_sound_skipped", Direction::Encode, kSkipEncoded, SampleContent::Sound, InputDecision::LeftAlone,
                     CodecStatus::Success, true},
        DecisionCase{"encode_damaged_with_skip", Direction::Encode, kSkipEncoded, SampleContent::Damaged,
                     InputDecision::Transform, CodecStatus::Success, false},
        DecisionCase{"encode_plain_with_skip", Direction::Encode, kSkipEncoded, SampleContent::Plain,
                     InputDecision::Transform, CodecStatus::Success, false},
        DecisionCase{"encode_sound_no_skip", Direction::Encode, kNoSkip, SampleContent::Sound, InputDecision::Transform,
                     CodecStatus::Success, false}),
    [](const ::testing::TestParamInfo<DecisionCase>& param) { return std::string(param.param.name); });

// What the rule reads to tell is read again: the output is the whole input's.
TEST_F(CodecFiles, ATransformAfterTheRuleReadsTheWholeInput) {
  const Bytes text = ToBytes("[Log]\nLevel=info\n");
  const Bytes file = Encode(text);
  // Both rounds write to the same path, so the second also replaces the first one's output.
  for (const auto& [direction, rules, from, expected] :
       {std::tuple{Direction::Decode, kSkipPlain, encoded, text}, std::tuple{Direction::Encode, kSkipEncoded, plain, file}}) {
    OpenedInput input;
    ASSERT_TRUE(input.Open(from.c_str()).ok());
    CodecResult why;
    ASSERT_EQ(DecideInput(direction, rules, input, why), InputDecision::Transform);
    PendingOutput pending;
    // Takes the input the rule has already read from; if those bytes were not read again, the
    // output would lack its start.
    ASSERT_TRUE(PrepareOutput({direction, decoded.c_str(), kKey, Durability::Unflushed}, input, pending).ok());
    EXPECT_TRUE(pending.prepared());
    ASSERT_TRUE(pending.Publish().ok());
    EXPECT_EQ(ReadBytes(decoded), expected);
  }
}

TEST(SniffFileForm, TellsTheFormByTheSignatureAndRefusesWhatCannotBeOpened) {
  TempDir dir;
  // The boundary is the two-byte signature: both bytes alone count as encoded, while one byte or
  // none is plain.
  const struct {
    Bytes bytes;
    InputForm form;
  } cases[] = {{ContentOf(SampleContent::Sound), InputForm::Encoded},
               {{0x8A, 0xC3}, InputForm::Encoded},
               {{0x8A}, InputForm::Plain},
               {{}, InputForm::Plain},
               {ContentOf(SampleContent::Plain), InputForm::Plain}};
  for (const auto& c : cases) {
    WriteBytes(dir.file("f"), c.bytes);
    // Starts from the opposite answer, so a call that succeeds without setting the form fails the
    // test.
    InputForm form = c.form == InputForm::Plain ? InputForm::Encoded : InputForm::Plain;
    ASSERT_TRUE(SniffFileForm(dir.file("f").c_str(), form).ok());
    // The sizes all differ (6, 2, 1, 0, then the longer text), so the printed size tells which row
    // failed.
    EXPECT_EQ(form, c.form) << c.bytes.size();
  }
  InputForm form = InputForm::Plain;
  EXPECT_EQ(SniffFileForm(dir.file("missing").c_str(), form).status, CodecStatus::InputUnreadable);
}

// The group commit puts every prepared output in place and tells each once;
// an output that was never prepared is passed over and its name stays free.
TEST(CommitGroup, PublishesEachPreparedOutputOnceAndPassesOverTheRest) {
  TempDir dir;
  const Bytes text = ToBytes("[A]\nb=c\n");
  WriteBytes(dir.file("in"), text);
  std::vector<PendingOutput> pending(3);
  // Slot 1 stays as constructed, the unprepared output between two prepared ones.
  for (std::size_t i : {0u, 2u}) {
    // The input and the name below end with each round, before the commit, so a prepared output
    // must not depend on either afterwards.
    OpenedInput input;
    ASSERT_TRUE(input.Open(dir.file("in").c_str()).ok());
    const std::string out = dir.file("out" + std::to_string(i));
    ASSERT_TRUE(PrepareOutput({Direction::Encode, out.c_str(), kKey, Durability::Durable}, input, pending[i]).ok());
  }
  // Counts rather than flags, so an output told twice shows as 2.
  std::vector<int> told(pending.size(), 0);
  std::vector<std::string> folderFailures;
  // Runs the tasks one after another on the calling thread, so the callbacks below can change told
  // and folderFailures without a lock.
  const RunEach inOrder = [](std::size_t count, const std::function<void(std::size_t)>& task) {
    for (std::size_t i = 0; i < count; ++i) task(i);
  };
  GroupCommit commit{inOrder, inOrder,
                     [&](std::size_t i, const CodecResult& r) {
                       EXPECT_TRUE(r.ok()) << i;
                       ++told[i];
                     },
                     [&](const CodecResult& r) { folderFailures.push_back(r.path); }};
  CommitGroup(pending, commit);
  EXPECT_EQ(told, (std::vector<int>{1, 0, 1}));
  EXPECT_TRUE(folderFailures.empty());
  // The exact listing also shows that no out1 and no temporary file is left.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in", "out0", "out2"}));
  // Encoding adds only the header: the 8 bytes of text become 8 plus kHeaderSize.
  EXPECT_EQ(ReadBytes(dir.file("out2")).size(), text.size() + kHeaderSize);
}

}  // namespace
