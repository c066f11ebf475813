// show, get, set and unset as users run them, on every system: the same answers for
// an encoded file and its plain text, the file written back in the form it
// had and left untouched when nothing changes, refusals that write nothing,
// and what each failure says. The INI rules themselves are table-tested on
// the reader and writer (tests/ini/IniTextTest.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "PayloadPump.h"

using namespace cfgcodec;

namespace {


// The expected texts below are written out by hand from this one, so a change here has to be
// carried into them. It holds the awkward spots: a comment above the first header, blanks around
// an equals sign, a quoted value, a blank line that ends a section, and a semicolon inside a
// value.
const std::string kSettings =
    "; board settings\n"
    "[Network]\n"
    "Timeout = 5\n"
    "Name=\"board one\"\n"
    "\n"
    "[Display]\n"
    "Mode=ext;vga\n";


enum class Form { Plain, Encoded };

// Pairs a form with the word SCOPED_TRACE prints, so that a failure inside a loop over both forms
// says which one it was.
struct FormCase {
  Form form;
  const char* name;
};

constexpr FormCase kForms[] = {{Form::Plain, "plain"}, {Form::Encoded, "encoded"}};

// The file as it is stored in `form`, encoded with kKey.
Bytes Stored(const std::string& text, Form form) {
  // The tests compare whole files with this result, so they count on the encoder giving the same
  // bytes for the same text and key. LibraryEncode throws when encoding fails, which ends the test
  // instead of comparing against nothing.
  return form == Form::Encoded ? LibraryEncode(ToBytes(text), kKey) : ToBytes(text);
}

// Puts the key right after the command name: {"get", FILE} runs as get --key 0x1234ABCD FILE.
// There it stands ahead of any "--" among the arguments, after which it would no longer be read as
// an option. `args` must hold at least the command, since the insertion point is begin() + 1.
RunResult RunWithKey(std::vector<std::string> args, const RunOptions& options = {}) {
  args.insert(args.begin() + 1, {"--key", kKeyText});
  return RunCfgcodec(args, options);
}

// The texts must follow one another in argument order with nothing between them, neither file
// names nor added blank lines, whichever form each file has.
TEST(CliShow, WritesEachFilesTextDecodedOrAsItIs) {
  TempDir dir;
  WriteBytes(dir.file("a.cfg"), Stored(kSettings, Form::Encoded));
  WriteBytes(dir.file("b.ini"), Stored("[Plain]\nx=1\n", Form::Plain));
  const RunResult r = RunWithKey({"show", dir.file("a.cfg"), dir.file("b.ini")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Text(r.out), kSettings + "[Plain]\nx=1\n");

  RunOptions piped;
  piped.input = Stored(kSettings, Form::Encoded);
  const RunResult fromStdin = RunWithKey({"show", "-"}, piped);
  EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
  EXPECT_EQ(Text(fromStdin.out), kSettings);
  // The inner parentheses keep the comma between the two names from splitting the macro's
  // arguments.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.cfg", "b.ini"}));
}

// One failing file makes the status 1 but does not end the run: the good file is second of five
// and its text is all that standard output may hold, so no part of the damaged file's text may
// appear there either. The messages come in argument order.
TEST(CliShow, ADamagedOrMissingFileFailsAndTheOthersAreStillShown) {
  TempDir dir;
  Bytes damaged = Stored(kSettings, Form::Encoded);
  // Flipping one bit keeps the length and the start of the file as they were, so it is still
  // recognised as encoded and fails on its checksum.
  damaged.back() ^= 0x01;
  WriteBytes(dir.file("damaged.cfg"), damaged);
  // Three bytes are fewer than the six that tell a file's form. The message expected below is
  // about the header, so these bytes must not be shown as if they were plain text.
  WriteBytes(dir.file("truncated.cfg"), {0x8A, 0xC3, 0x00});
  WriteBytes(dir.file("good.cfg"), Stored("[S]\nk=v\n", Form::Encoded));
  std::filesystem::create_directory(dir.path() / "folder");
  const RunResult r = RunWithKey({"show", dir.file("damaged.cfg"), dir.file("good.cfg"), dir.file("truncated.cfg"),
                                  dir.file("missing.cfg"), dir.file("folder")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Text(r.out), "[S]\nk=v\n");
  // The missing file's line ends in the system's own wording, which differs between systems, so
  // OpenFailureText gets it by trying to open the same path. The folder has a fixed reason with no
  // system text after it.
  EXPECT_EQ(r.err, "cfgcodec: " + dir.file("damaged.cfg") + ": checksum mismatch\n"
                   "cfgcodec: " + dir.file("truncated.cfg") + ": header truncated\n"
                   "cfgcodec: " + dir.file("missing.cfg") + ": cannot read the input: " +
                       OpenFailureText(dir.file("missing.cfg")) + "\n"
                   "cfgcodec: " + dir.file("folder") + ": not a regular file\n");
}

// The number of `names` picks the question: none lists the sections, one lists that section's
// keys, two ask for a value. An empty `err` means standard error must be empty too.
struct GetCase {
  const char* name;
  std::vector<std::string> names;  // SECTION and KEY, as given
  int status;
  std::string out;
  std::string err;  // after "cfgcodec: FILE: "
};

// Names match without regard to case, and lists give the file's own spelling: asking for "network"
// prints Timeout and Name as written. The messages for missing names repeat them as they were
// typed.
TEST(CliGet, AnswersAlikeForEncodedAndPlainFiles) {
  const GetCase cases[] = {
      {"value", {"Network", "Timeout"}, 0, "5\n", ""},
      {"names in another case", {"NETWORK", "timeout"}, 0, "5\n", ""},
      {"quoted value loses its quotes", {"Network", "Name"}, 0, "board one\n", ""},
      {"semicolon inside a value", {"Display", "Mode"}, 0, "ext;vga\n", ""},
      {"section names", {}, 0, "Network\nDisplay\n", ""},
      {"key names", {"network"}, 0, "Timeout\nName\n", ""},
      {"missing key", {"Network", "Retries"}, 1, "", "no key Retries in section [Network]"},
      {"missing section", {"Serial", "Baud"}, 1, "", "no key Baud in section [Serial]"},
      {"key names of a missing section", {"Serial"}, 1, "", "no section [Serial]"},
  };
  // Unlike the set tests, all nine cases of a form share one file, because get must not write. The
  // comparison after the inner loop therefore covers all of them at once.
  for (const FormCase& form : kForms) {
    TempDir dir;
    const std::string file = dir.file("device.cfg");
    WriteBytes(file, Stored(kSettings, form.form));
    for (const GetCase& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ": " + c.name);
      std::vector<std::string> args{"get", file};
      args.insert(args.end(), c.names.begin(), c.names.end());
      const RunResult r = RunWithKey(args);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(Text(r.out), c.out);
      EXPECT_EQ(r.err, c.err.empty() ? "" : "cfgcodec: " + file + ": " + c.err + "\n");
    }
    EXPECT_EQ(ReadBytes(file), Stored(kSettings, form.form));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"device.cfg"});
  }

  RunOptions piped;
  piped.input = Stored(kSettings, Form::Encoded);
  const RunResult fromStdin = RunWithKey({"get", "-", "Network", "Timeout"}, piped);
  EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
  EXPECT_EQ(Text(fromStdin.out), "5\n");
}

// The single-setting test reads setting[0] to setting[2] directly, so its rows need three entries.
// The test of several settings passes the whole vector on, and its rows hold a multiple of three.
struct SetCase {
  const char* name;
  std::vector<std::string> setting;  // SECTION KEY VALUE
  std::string expected;              // the whole text afterwards, written by hand
};

// A changed line keeps its own spelling and blanks: network TIMEOUT 30 turns "Timeout = 5" into
// "Timeout = 30". An added line is written as KEY=VALUE without blanks. A new key goes above the
// blank line that ends its section, and a new section goes at the end of the file with no blank
// line before it.
TEST(CliSet, ChangesOnlyTheValueAndKeepsTheFilesForm) {
  const SetCase cases[] = {
      {"existing value, spaces around it kept",
       {"network", "TIMEOUT", "30"},
       "; board settings\n[Network]\nTimeout = 30\nName=\"board one\"\n\n[Display]\nMode=ext;vga\n"},
      {"new key after the section's last key",
       {"Network", "Retries", "3"},
       "; board settings\n[Network]\nTimeout = 5\nName=\"board one\"\nRetries=3\n\n[Display]\nMode=ext;vga\n"},
      {"new section at the end",
       {"Serial", "Baud", "9600"},
       kSettings + "[Serial]\nBaud=9600\n"},
      {"empty value",
       {"Display", "Mode", ""},
       "; board settings\n[Network]\nTimeout = 5\nName=\"board one\"\n\n[Display]\nMode=\n"},
      {"value holding = and ;",
       {"Display", "Mode", "a=b; c"},
       "; board settings\n[Network]\nTimeout = 5\nName=\"board one\"\n\n[Display]\nMode=a=b; c\n"},
  };
  for (const FormCase& form : kForms) {
    for (const SetCase& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ": " + c.name);
      // A fresh folder for each case, since set changes the file and the expected texts all start
      // from kSettings.
      TempDir dir;
      const std::string file = dir.file("device.cfg");
      WriteBytes(file, Stored(kSettings, form.form));
      const RunResult r = RunWithKey({"set", file, c.setting[0], c.setting[1], c.setting[2]});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(r.out.empty());
      // For the encoded form this also shows that the file was encoded again with the key it was
      // decoded with.
      EXPECT_EQ(ReadBytes(file), Stored(c.expected, form.form)) << Text(ReadBytes(file));
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"device.cfg"});
    }
  }
}

// Contents alone cannot prove this: the same text encoded again with the same key gives the same
// bytes. The modification time is what tells a rewrite from no write.
TEST(CliSet, AValueAlreadySetLeavesTheFileUntouched) {
  TempDir dir;
  const std::string file = dir.file("device.cfg");
  WriteBytes(file, Stored(kSettings, Form::Encoded));
  const auto before = std::filesystem::last_write_time(file);
  // A rewrite would give the file a new modification time; make sure the
  // clock has visibly moved past the old one first.
  const auto moved = before - std::chrono::hours(1);
  // The new time is the file's own less a whole hour, so it keeps a fraction of a second the file
  // system can store, and the exact comparison below is not upset by rounding.
  std::filesystem::last_write_time(file, moved);
  const RunResult r = RunWithKey({"set", file, "Network", "Timeout", "5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::filesystem::last_write_time(file), moved);
  EXPECT_EQ(ReadBytes(file), Stored(kSettings, Form::Encoded));
}

// Calls RunCfgcodec directly so that no --key is passed and the key comes from the environment
// alone. BEEF without a prefix must be read as hexadecimal, 0xBEEF. The key differs from kKey, so
// a run using that one by mistake would not match.
TEST(CliSet, TheKeyDecodesAndEncodesAlike) {
  TempDir dir;
  const std::string file = dir.file("device.cfg");
  WriteBytes(file, LibraryEncode(ToBytes("[S]\nk=1\n"), 0xBEEFu));
  RunOptions options;
  options.env = {{"CFGCODEC_KEY", "BEEF"}};
  const RunResult r = RunCfgcodec({"set", file, "S", "k", "2"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(file), LibraryEncode(ToBytes("[S]\nk=2\n"), 0xBEEFu));
}

// Files are read in chunks (the payload pump's), a plain file's after its
// first 6 bytes, which tell its form: a key line and its value cut by a chunk's
// end, in either form, read and change as a whole.
TEST(CliSet, AValueCutBetweenTwoChunksIsReadAndReplacedWhole) {
  for (const FormCase& form : kForms) {
    for (const std::uint64_t boundary : {kChunkSize, kChunkSize + 6}) {
      SCOPED_TRACE(std::string(form.name) + ", value cut at " + std::to_string(boundary));
      // The value starts 3 bytes before the boundary.
      const std::string head = "[S]\r\npad=";
      const std::string keyStart = "\r\nk=";
      // `head` is 9 bytes and `keyStart` 4, so the padding is boundary - 16 and `before` comes to
      // boundary - 3 bytes. Of "old-value", "old" then lies before the boundary and "-value" after
      // it.
      const std::string before =
          head + std::string(static_cast<std::size_t>(boundary) - 3 - head.size() - keyStart.size(), 'x') + keyStart;
      const std::string after = "\r\n[T]\r\nj=1\r\n";
      TempDir dir;
      const std::string file = dir.file("device.cfg");
      WriteBytes(file, Stored(before + "old-value" + after, form.form));

      const RunResult got = RunWithKey({"get", file, "S", "k"});
      EXPECT_EQ(got.status, 0) << got.err;
      EXPECT_EQ(Text(got.out), "old-value\n");
      // The new value is 3 bytes long, so it ends exactly at the boundary and the line end after
      // it starts there.
      const RunResult set = RunWithKey({"set", file, "S", "k", "new"});
      EXPECT_EQ(set.status, 0) << set.err;
      EXPECT_TRUE(ReadBytes(file) == Stored(before + "new" + after, form.form));
      // This change lies past the boundary, in the last section. The added line takes the CR LF
      // line end the rest of the file uses.
      const RunResult added = RunWithKey({"set", file, "T", "added", "2"});
      EXPECT_EQ(added.status, 0) << added.err;
      EXPECT_TRUE(ReadBytes(file) == Stored(before + "new" + after + "added=2\r\n", form.form));
    }
  }
}

// An empty `err` leaves the wording open; the status and the single line of output are still
// checked.
struct RefusedSetCase {
  const char* name;
  std::vector<std::string> args;  // "FILE" stands for the scratch file
  int status;
  std::string err;  // the whole message; "FILE" stands for the path
};

// Status 2 stands for arguments that are refused whatever the file holds, status 1 for a section
// or key the file lacks. A line feed in a value would start a line of its own: "1\n[Evil]" would
// add a section header. In the rows with two settings the first is fine, yet the file must stay as
// it was, so one refused setting stops them all.
TEST(CliSetAndUnset, RefusalsAndMissingSettingsWriteNothing) {
  const RefusedSetCase cases[] = {
      {"value with a line feed", {"set", "FILE", "S", "k", "1\n[Evil]"}, 2,
       "cfgcodec: set: a value cannot hold a line feed"},
      {"key with =", {"set", "FILE", "S", "a=b", "1"}, 2, "cfgcodec: set: a key name cannot hold '='"},
      {"section with ]", {"set", "FILE", "S]x", "k", "1"}, 2, "cfgcodec: set: a section name cannot hold ']'"},
      {"key starting with ;", {"set", "FILE", "S", ";k", "1"}, 2,
       "cfgcodec: set: a key name cannot start with ';'"},
      {"standard input", {"set", "-", "S", "k", "1"}, 2,
       "cfgcodec: standard input: cannot be changed in place; name the file"},
      {"missing value", {"set", "FILE", "S", "k"}, 2, ""},
      {"missing section", {"unset", "FILE", "Nope"}, 1, "cfgcodec: FILE: no section [Nope]"},
      {"missing key", {"unset", "FILE", "S", "nope"}, 1, "cfgcodec: FILE: no key nope in section [S]"},
      {"key of a missing section", {"unset", "FILE", "T", "k"}, 1, "cfgcodec: FILE: no section [T]"},
      {"unset name set refuses", {"unset", "FILE", "S", "a=b"}, 2, "cfgcodec: unset: a key name cannot hold '='"},
      {"unset without a section", {"unset", "FILE"}, 2, ""},
      {"unset of standard input", {"unset", "-", "S"}, 2,
       "cfgcodec: standard input: cannot be changed in place; name the file"},
      {"a later setting refused", {"set", "FILE", "S", "k", "1", "T", "j", "2\n[Evil]"}, 2,
       "cfgcodec: set: a value cannot hold a line feed"},
      {"an incomplete last setting", {"set", "FILE", "S", "k", "1", "T", "j"}, 2,
       "cfgcodec: set: settings come in threes, SECTION KEY VALUE; the last one is incomplete"},
  };
  for (const RefusedSetCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = dir.file("device.cfg");
    WriteBytes(file, Stored("[S]\nk=0\n", Form::Encoded));
    std::vector<std::string> args;
    // Only an argument that is exactly FILE is replaced by the path; in the message below, the
    // first FILE found is.
    for (const std::string& arg : c.args) args.push_back(arg == "FILE" ? file : arg);
    const RunResult r = RunWithKey(args);
    EXPECT_EQ(r.status, c.status);
    if (!c.err.empty()) {
      std::string expected = c.err;
      if (const auto at = expected.find("FILE"); at != std::string::npos) expected.replace(at, 4, file);
      EXPECT_EQ(r.err, expected + "\n");
    }
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(ReadBytes(file), Stored("[S]\nk=0\n", Form::Encoded));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"device.cfg"});
  }
}

// The longest line, 1 MiB as documented: such a line reads, and a set that
// would lengthen it past that is refused; a file with a line one byte longer
// is refused by every command that reads settings, in both forms, while show
// still shows it. Nothing is written, nothing left behind.
TEST(CliLongestLine, ALongerLineIsRefusedAndTheFileStaysAsItWas) {
  constexpr std::size_t kLongest = 1048576;
  // Line 2 is "k=v" and blanks, kLongest bytes; line 3 of `longer` one more.
  const std::string longest = "[S]\nk=v" + std::string(kLongest - 3, ' ') + "\n[T]\nj=1\n";
  // The overlong line is a comment, so the limit holds for lines that carry no setting too.
  const std::string longer = "[S]\nk=v\n" + std::string(kLongest + 1, ';') + "\n";
  for (const FormCase& form : kForms) {
    SCOPED_TRACE(form.name);
    TempDir dir;
    const std::string file = dir.file("f.cfg");
    const std::string other = dir.file("o.ini");
    WriteBytes(other, ToBytes("[S]\nk=v\n"));
    WriteBytes(file, Stored(longest, form.form));
    // The blanks filling up the line are not part of the value, so get prints just v.
    EXPECT_EQ(Text(RunWithKey({"get", file, "S", "k"}).out), "v\n");
    // The changed line is a short one further down: a line of exactly the limit must not stand in
    // the way of other changes and must be written back in full.
    const RunResult set = RunWithKey({"set", file, "T", "j", "2"});
    EXPECT_EQ(set.status, 0) << set.err;
    const Bytes before = ReadBytes(file);
    EXPECT_EQ(before, Stored("[S]\nk=v" + std::string(kLongest - 3, ' ') + "\n[T]\nj=2\n", form.form));
    const RunResult lengthened = RunWithKey({"set", file, "S", "k", "vv"});
    EXPECT_EQ(lengthened.status, 1);
    EXPECT_EQ(lengthened.err,
              "cfgcodec: " + file + ": the change would make line 2 longer than the limit of 1048576 bytes\n");
    EXPECT_EQ(ReadBytes(file), before);

    WriteBytes(file, Stored(longer, form.form));
    const struct {
      std::vector<std::string> args;
      int status;
    } runs[] = {
        {{"get", file, "S", "k"}, 1},     {{"get", file}, 1},           {{"set", file, "S", "k", "w"}, 1},
        {{"unset", file, "S", "k"}, 1},   {{"diff", file, other}, 2},   {{"diff", "--text", other, file}, 2},
    };
    for (const auto& run : runs) {
      SCOPED_TRACE(run.args[0] + " " + run.args[1]);
      const RunResult r = RunWithKey(run.args);
      EXPECT_EQ(r.status, run.status);
      EXPECT_EQ(r.err, "cfgcodec: " + file + ": line 3 is longer than the limit of 1048576 bytes\n");
      EXPECT_TRUE(r.out.empty());
      EXPECT_EQ(ReadBytes(file), Stored(longer, form.form));
    }
    EXPECT_EQ(Text(RunWithKey({"show", file}).out), longer);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"f.cfg", "o.ini"}));
  }
}

// `[]` is the section of the empty name for get, set and unset alike; keys
// above every header are in none.
TEST(CliSetAndUnset, TheEmptySectionNameIsTheSectionOfEmptyBrackets) {
  TempDir dir;
  const std::string file = dir.file("a.ini");
  WriteBytes(file, ToBytes("top=0\n[S]\nk=1\n"));
  // `top` stands above the first header, so asking for it in the empty section must fail.
  const RunResult above = RunWithKey({"get", file, "", "top"});
  EXPECT_EQ(above.status, 1);
  // The file has no [] yet, so set adds that header at the end, as it does for any other new
  // section.
  const RunResult set = RunWithKey({"set", file, "", "k", "2"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(Text(ReadBytes(file)), "top=0\n[S]\nk=1\n[]\nk=2\n");
  // A blank section name finds [] as well, and K finds k.
  const RunResult get = RunWithKey({"get", file, " ", "K"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(Text(get.out), "2\n");
  // The second line is empty because it is the name of []. The key above the headers adds no line
  // to the list.
  const RunResult sections = RunWithKey({"get", file});
  EXPECT_EQ(Text(sections.out), "S\n\n");
  // Removing a section's last key leaves its header in place.
  const RunResult unset = RunWithKey({"unset", file, "", "k"});
  EXPECT_EQ(unset.status, 0) << unset.err;
  EXPECT_EQ(Text(ReadBytes(file)), "top=0\n[S]\nk=1\n[]\n");
  // Only a section may have the empty name; for a key it is refused as a bad argument, with status
  // 2.
  const RunResult emptyKey = RunWithKey({"set", file, "S", "", "v"});
  EXPECT_EQ(emptyKey.status, 2);
  EXPECT_EQ(emptyKey.err, "cfgcodec: set: a key name cannot be empty\n");
}

TEST(CliSet, AMissingOrDamagedFileIsAnErrorAndStaysAsItWas) {
  TempDir dir;
  const RunResult missing = RunWithKey({"set", dir.file("missing.cfg"), "S", "k", "1"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "cfgcodec: " + dir.file("missing.cfg") + ": cannot read the input: " +
                             OpenFailureText(dir.file("missing.cfg")) + "\n");
  // set must not create the file it was asked to change.
  EXPECT_TRUE(dir.entries().empty());

  Bytes damaged = Stored("[S]\nk=0\n", Form::Encoded);
  // The byte changed is the first after the six that tell the form, so the file still counts as
  // encoded and is refused, not taken for plain text and rewritten.
  damaged[6] ^= 0x40;
  WriteBytes(dir.file("damaged.cfg"), damaged);
  const RunResult r = RunWithKey({"set", dir.file("damaged.cfg"), "S", "k", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cfgcodec: " + dir.file("damaged.cfg") + ": checksum mismatch\n");
  EXPECT_EQ(ReadBytes(dir.file("damaged.cfg")), damaged);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"damaged.cfg"});
}

// Several settings in one call: made in order, as one set after another
// would make them, in a single write.
TEST(CliSet, SeveralSettingsAreMadeInOrderInOneWrite) {
  // A later setting sees what earlier ones did. In the second row "serial" finds the [Serial] made
  // just before it. In the third, the last setting changes the line the first one added, giving
  // Baud=4800 in the first one's spelling and place.
  const SetCase cases[] = {
      {"two keys changed, one added",
       {"Network", "Timeout", "30", "Display", "Mode", "vga", "Network", "Retries", "3"},
       "; board settings\n[Network]\nTimeout = 30\nName=\"board one\"\nRetries=3\n\n[Display]\nMode=vga\n"},
      {"a new section, then a key in it",
       {"Serial", "Baud", "9600", "serial", "Parity", "none"},
       kSettings + "[Serial]\nBaud=9600\nParity=none\n"},
      {"the same key twice: the last value stays where the first put it",
       {"Serial", "Baud", "9600", "Network", "Timeout", "1", "SERIAL", "baud", "4800"},
       "; board settings\n[Network]\nTimeout = 1\nName=\"board one\"\n\n[Display]\nMode=ext;vga\n"
       "[Serial]\nBaud=4800\n"},
  };
  for (const FormCase& form : kForms) {
    for (const SetCase& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ": " + c.name);
      TempDir dir;
      const std::string file = dir.file("device.cfg");
      WriteBytes(file, Stored(kSettings, form.form));
      std::vector<std::string> args = {"set", file};
      args.insert(args.end(), c.setting.begin(), c.setting.end());
      const RunResult r = RunWithKey(args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(Text(ReadBytes(file)), Text(Stored(c.expected, form.form)));
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"device.cfg"});
    }
  }
}

// Rows bring their own text, since line ends, a missing last line end and duplicates matter here.
// One name in `target` removes a section, two remove a key.
struct UnsetCase {
  const char* name;
  std::string text;
  std::vector<std::string> target;  // SECTION [KEY]
  std::string expected;
};

// A section runs from its header to the next one, so removing Network takes the blank line above
// [Display] with it, while removing Display leaves that line. The comment above the first header
// belongs to no section and stays. When a last line without a line end goes, the line end before
// it stays.
TEST(CliUnset, RemovesTheFirstMatchAndKeepsEveryOtherByte) {
  const UnsetCase cases[] = {
      {"a key, any case", kSettings, {"network", "TIMEOUT"},
       "; board settings\n[Network]\nName=\"board one\"\n\n[Display]\nMode=ext;vga\n"},
      {"a section up to the next header", kSettings, {"Network"}, "; board settings\n[Display]\nMode=ext;vga\n"},
      {"the last section, to the end", kSettings, {"display"},
       "; board settings\n[Network]\nTimeout = 5\nName=\"board one\"\n\n"},
      {"a last line without a line end", "[S]\r\na=1\r\nk=v", {"S", "k"}, "[S]\r\na=1\r\n"},
      {"only the first of duplicate keys", "[S]\nk=1\nk=2\n", {"S", "k"}, "[S]\nk=2\n"},
      {"only the first of duplicate sections", "[S]\nk=1\n[s]\nk=2\n", {"S"}, "[s]\nk=2\n"},
  };
  for (const FormCase& form : kForms) {
    for (const UnsetCase& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ": " + c.name);
      TempDir dir;
      const std::string file = dir.file("device.cfg");
      WriteBytes(file, Stored(c.text, form.form));
      std::vector<std::string> args = {"unset", file};
      args.insert(args.end(), c.target.begin(), c.target.end());
      const RunResult r = RunWithKey(args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(r.out.empty());
      EXPECT_EQ(Text(ReadBytes(file)), Text(Stored(c.expected, form.form)));
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"device.cfg"});
    }
  }
  // A later duplicate answers get once the first is gone.
  TempDir dir;
  const std::string file = dir.file("device.cfg");
  WriteBytes(file, Stored("[S]\nk=1\n[s]\nk=2\n", Form::Encoded));
  // ASSERT ends the test here if unset fails, because the answer below means something only once
  // the first [S] is gone. [s] then answers for S, names being matched without regard to case.
  ASSERT_EQ(RunWithKey({"unset", file, "S"}).status, 0);
  const RunResult got = RunWithKey({"get", file, "S", "k"});
  EXPECT_EQ(Text(got.out), "2\n");
}

}  // namespace

namespace {

// Without the separator a value such as -verbose looks like an option, so it must be refused with
// status 2 and the file left alone. The message is searched for the advice only, which leaves the
// rest of its wording free.
TEST(CliSet, AValueStartingWithADashIsToldToGoAfterTheSeparator) {
  TempDir dir;
  const std::string path = dir.file("a.cfg");
  const Bytes stored = Stored(kSettings, Form::Encoded);
  WriteBytes(path, stored);
  const RunResult refused = RunWithKey({"set", path, "Network", "Flags", "-verbose"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("a value that starts with - goes after --: cfgcodec set FILE SECTION KEY -- -verbose"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(ReadBytes(path), stored);
  // The same setting goes through after "--", and the separator itself must not become part of the
  // value.
  const RunResult set = RunWithKey({"set", path, "Network", "Flags", "--", "-verbose"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(Text(RunWithKey({"get", path, "Network", "Flags"}).out), "-verbose\n");
}

}  // namespace
