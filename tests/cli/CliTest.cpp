// The cfgcodec program as users run it, on every system: round trips through
// files and pipes, default output names, failures that name their path (with
// the system's own words for its errors) and leave outputs alone, check's
// verdicts, usage errors, key selection, help and version. What only POSIX
// has (terminals, FIFOs, /dev/full, line breaks in names) is in CliPosixTest.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

namespace {


enum class Side { File, Stream };

// One pairing of where the input comes from and where the output goes. The name serves only to
// label a failing case in the trace.
struct Mode {
  Side input;
  Side output;
  const char* name;
};

constexpr Mode kModes[] = {
    {Side::File, Side::File, "file to file"},
    {Side::File, Side::Stream, "file to standard output"},
    {Side::Stream, Side::File, "standard input to file"},
    {Side::Stream, Side::Stream, "standard input to standard output"},
};

// What one run left behind, copied out while the scratch folder is still in scope, so that tests
// compare plain values and need not open its paths again.
struct ModeRun {
  RunResult result;
  Bytes output;                      // the output file's bytes, or standard output
  std::string inputName;             // as messages name the input
  std::vector<std::string> entries;  // the scratch folder afterwards
};

// Runs `command` with its input and output on the given sides. Standard input
// without -o exercises the default of standard output; a file input names
// "-o -" explicitly. An output file that exists beforehand holds `existing`.
ModeRun RunInMode(const std::string& command, Mode mode, const Bytes& input,
                  std::vector<std::string> extra = {}, const Bytes* existing = nullptr) {
  // The folder is local to this call, so a decode never finds files left by the encode before it,
  // and the listing shows just this run's files.
  TempDir dir;
  const std::string in = dir.file("in"), out = dir.file("out");
  if (existing != nullptr) WriteBytes(out, *existing);
  std::vector<std::string> args{command};
  // The extra arguments go right after the subcommand, then the output option, then the input. An
  // encode from file to standard output becomes: encode --key 0x1234ABCD -o - followed by the path
  // of "in".
  args.insert(args.end(), extra.begin(), extra.end());
  RunOptions options;
  ModeRun run;
  if (mode.output == Side::File) {
    args.insert(args.end(), {"-o", out});
  } else if (mode.input == Side::File) {
    // Without this, a file input would send the result to the default name beside it, as the
    // CliDefaultOutput test shows, and standard output would stay empty.
    args.insert(args.end(), {"-o", "-"});
  }
  if (mode.input == Side::File) {
    WriteBytes(in, input);
    args.push_back(in);
    run.inputName = in;
  } else {
    // No "in" file is written on this side, so the folder listing afterwards differs from that of
    // a file input.
    options.input = input;
    args.push_back("-");
    run.inputName = "standard input";
  }
  run.result = RunCfgcodec(args, options);
  // A run that made no output file leaves run.output empty. An empty file looks the same here, so
  // a test that must tell the two apart has to look at the entries as well.
  if (mode.output == Side::File && std::filesystem::exists(out))
    run.output = ReadBytes(out);
  else if (mode.output == Side::Stream)
    run.output = run.result.out;
  // The listing has to come after the program has ended and before dir goes out of scope; taken
  // earlier, it would miss the output and could not reveal leftover files.
  run.entries = dir.entries();
  return run;
}

// Sizes around the word tail and across several read chunks.
constexpr std::size_t kSizes[] = {0, 3, 4, 600001};

TEST(CliRoundTrip, EveryModeMatchesTheLibraryAndDecodesBack) {
  // Size 3 is a tail without a whole word, 4 is exactly one word, and 600001 is 4 × 150000 + 1, so
  // a single byte is left over at the very end of a long input.
  for (const std::size_t size : kSizes) {
    const Bytes plain = RandomBytes(size, static_cast<std::uint32_t>(size) + 7);
    const Bytes reference = LibraryEncode(plain, kKey);
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(std::string(mode.name) + ", " + std::to_string(size) + " bytes");
      const ModeRun encoded = RunInMode("encode", mode, plain, {"--key", kKeyText});
      EXPECT_EQ(encoded.result.status, 0);
      EXPECT_EQ(encoded.result.err, "");
      EXPECT_EQ(encoded.output, reference);

      // Decoding starts from the library's bytes, not from encoded.output. A faulty encode
      // therefore can't spoil this half, and two program errors that cancel each other out can't
      // pass as a good round trip.
      const ModeRun decoded = RunInMode("decode", mode, reference, {"--key", kKeyText});
      EXPECT_EQ(decoded.result.status, 0);
      EXPECT_EQ(decoded.result.err, "");
      EXPECT_EQ(decoded.output, plain);
      // Temporary files are gone: only what the test wrote and the output.
      const std::vector<std::string> expected =
          mode.input == Side::File ? std::vector<std::string>{"in"} : std::vector<std::string>{};
      std::vector<std::string> withOutput = expected;
      if (mode.output == Side::File) withOutput.push_back("out");
      // For size 0 the decoded bytes are empty whether or not the file was made, so this listing
      // is what proves that an empty output file really exists. The vectors compare in order,
      // hence "out" after "in".
      EXPECT_EQ(decoded.entries, withOutput);
    }
  }
}

TEST(CliRoundTrip, ThroughAShellPipeline) {
  TempDir dir;
  // CRLF, a bare LF and a last line without an end are mixed on purpose: a standard stream that
  // translated line ends or added a final one would change these bytes.
  const Bytes plain = ToBytes("[section]\r\nkey=value\nlast line without end");
  WriteBytes(dir.file("settings.ini"), plain);
  const RunResult encoded = RunCfgcodec({"encode", "-o", "-", dir.file("settings.ini")});
  ASSERT_EQ(encoded.status, 0) << encoded.err;
  RunOptions fromPipe;
  // The two programs run one after the other, with the captured output of the first handed to the
  // second. Neither gets --key, so both have to arrive at the same key by themselves.
  fromPipe.input = encoded.out;
  const RunResult decoded = RunCfgcodec({"decode", "-"}, fromPipe);
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(decoded.out, plain);
}

// With one path for both sides, the program must not empty the file before it has read it. Each
// step works on what the previous one left, so a failed status stops the test at once.
TEST(CliRoundTrip, OutputMayNameTheInput) {
  TempDir dir;
  const std::string file = dir.file("settings.ini");
  const Bytes plain = RandomBytes(1001, 3);
  WriteBytes(file, plain);
  ASSERT_EQ(RunCfgcodec({"encode", "--key", kKeyText, "-o", file, file}).status, 0);
  EXPECT_EQ(ReadBytes(file), LibraryEncode(plain, kKey));
  ASSERT_EQ(RunCfgcodec({"decode", "--key", kKeyText, "-o", file, file}).status, 0);
  EXPECT_EQ(ReadBytes(file), plain);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"settings.ini"});
}

// The expected name depends on the subcommand alone: encode gives ConfigEncoder.ini and decode
// gives ConfigDecoder.ini, whatever the input is called. The folder comes from the input's path.
struct DefaultNameCase {
  const char* command;
  bool fromFolder;      // run inside the scratch folder with a relative INPUT
  const char* input;    // relative to the scratch folder
  const char* expected; // relative to the scratch folder
};

TEST(CliDefaultOutput, WritesTheFixedNameBesideTheInputReplacingAnOldOne) {
  // The third row separates two rules that otherwise agree: run inside the scratch folder with
  // sub/settings.ini, the output must land in sub, beside the input, and not in the working
  // folder.
  const DefaultNameCase cases[] = {
      {"encode", false, "sub/settings.ini", "sub/ConfigEncoder.ini"},
      {"encode", true, "settings.ini", "ConfigEncoder.ini"},
      {"encode", true, "sub/settings.ini", "sub/ConfigEncoder.ini"},
      {"decode", false, "sub/device.cfg", "sub/ConfigDecoder.ini"},
      {"decode", true, "device.cfg", "ConfigDecoder.ini"},
  };
  const Bytes plain = RandomBytes(203, 11);
  const Bytes encoded = LibraryEncode(plain, kKey);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.input);
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    const bool encoding = std::string(c.command) == "encode";
    WriteBytes(dir.file(c.input), encoding ? plain : encoded);
    // A longer old output must not leave any of its bytes behind.
    WriteBytes(dir.file(c.expected), RandomBytes(5000, 1));
    RunOptions options;
    if (c.fromFolder) options.workingFolder = dir.path().string();
    // A relative input resolves only because the working folder is set to the scratch folder
    // above. The expected file is still looked up by its path through dir, so the check doesn't
    // depend on the test's own working folder.
    const std::string input = c.fromFolder ? std::string(c.input) : dir.file(c.input);
    const RunResult r = RunCfgcodec({c.command, "--key", kKeyText, input}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(ReadBytes(dir.file(c.expected)), encoding ? encoded : plain);
  }
}

// Encoded bytes serve as input for both subcommands, since encode takes any bytes and decode needs
// valid ones. That leaves the missing output folder as the one reason to fail.
TEST(CliOutputFolder, MissingFolderFailsNamingThePathAndCreatesNothing) {
  const Bytes encoded = LibraryEncode(ToBytes("a=1\n"), kKey);
  for (const char* command : {"encode", "decode"}) {
    for (const bool fromPipe : {false, true}) {
      SCOPED_TRACE(std::string(command) + (fromPipe ? " from standard input" : " from a file"));
      TempDir dir;
      // Written even when the input is piped, so that the listing at the end is the same single
      // name in both cases.
      WriteBytes(dir.file("in"), encoded);
      const std::string target = dir.file("missing/out.ini");
      RunOptions options;
      if (fromPipe) options.input = encoded;
      const RunResult r = RunCfgcodec(
          {command, "--key", kKeyText, "-o", target, fromPipe ? "-" : dir.file("in")}, options);
      EXPECT_EQ(r.status, 1);
      // The expected reason is worked out after the run for the same path. It matches only while
      // the folder is still missing, so a program that created it would fail here too.
      EXPECT_EQ(r.err, "cfgcodec: " + target +
                           ": cannot create the output: " + OpenFailureText(target) + "\n");
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"in"});
    }
  }
}

TEST(CliInput, MissingOrNotRegularInputFailsWithItsReason) {
  TempDir dir;
  // An output path is given although the run must fail: the listing at the end of the test shows
  // that "out" was not created before the input turned out to be missing.
  const RunResult missing = RunCfgcodec({"encode", "-o", dir.file("out"), dir.file("nope.ini")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "cfgcodec: " + dir.file("nope.ini") + ": cannot read the input: " +
                             OpenFailureText(dir.file("nope.ini")) + "\n");
  // A folder exists, so there is no system error to quote, and the expected message carries the
  // program's own reason instead.
  const RunResult folder = RunCfgcodec({"decode", "-o", "-", dir.path().string()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "cfgcodec: " + dir.path().string() + ": not a regular file\n");
  EXPECT_TRUE(folder.out.empty());
  EXPECT_TRUE(dir.entries().empty());
}

// A path in the scratch folder joined as bytes, so a name outside ASCII
// reaches the program exactly as written here (std::filesystem and the C
// runtime may convert a narrow name through another code page on the way).
std::string InFolder(const TempDir& dir, const std::string& name) { return dir.path().string() + "/" + name; }

// Creates a file whose UTF-8 name is passed on as UTF-8 on every system.
void WriteUtf8Named(const std::string& path, const std::string& text) {
  // Building the path from a u8string tells std::filesystem that the bytes are UTF-8; a plain
  // narrow string would be read in the system's native encoding.
  std::ofstream out(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
  out << text;
  // Flushing first brings out a write error that would otherwise stay hidden in the buffer, and a
  // failed open shows here as well. A failed ASSERT leaves only this helper; the calling test
  // carries on.
  ASSERT_TRUE(out.flush()) << "cannot write " << path;
}

// A right-to-left override would show "settings.ini" for a name that ends in
// "ini.sgnittes", and a C1 control (here CSI, C2 9B) is read as an escape
// sequence by many terminals: both are shown by code point instead.
TEST(CliMessages, DirectionOverridesAndC1ControlsInNamesAreEscaped) {
  TempDir dir;
  const std::string odd = InFolder(dir, "evil\u202Eini.sgnittes \u0085\u009B1m");
  const std::string shown = InFolder(dir, "evil\\u202Eini.sgnittes \\u0085\\u009B1m");
  WriteUtf8Named(odd, "[s]\n");
  const RunResult r = RunCfgcodec({"decode", "-o", dir.file("out"), odd});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cfgcodec: " + shown + ": not an encoded configuration file\n");
  // decode names the file on standard error and check on standard output, so both routes are
  // tried: escaping just the error messages would not be enough.
  const RunResult check = RunCfgcodec({"check", odd});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, ToBytes(shown + ": not encoded\n"));
}

struct BadInputCase {
  const char* name;
  Bytes input;
  const char* reason;
};

std::vector<BadInputCase> BadInputs() {
  // Damage in the last byte of a multi-chunk file is found only at its end:
  // by then a careless decoder has already written plain bytes.
  Bytes tampered = LibraryEncode(RandomBytes(600001, 5), kKey);
  // One flipped bit keeps the length and the header as they were, so the checksum over the payload
  // is what has to notice it.
  tampered.back() ^= 0x01;
  return {
      {"plain file", ToBytes("[s]\nk=v\n"), "not an encoded configuration file"},
      {"signature then end", Bytes{0x8A, 0xC3, 0x00}, "header truncated"},
      {"tampered payload", tampered, "checksum mismatch"},
  };
}

TEST(CliDecodeFailure, EachReasonInEveryModeLeavesOutputsAsTheyWere) {
  const Bytes existing = ToBytes("the old output, kept");
  for (const BadInputCase& c : BadInputs()) {
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(std::string(c.name) + ", " + mode.name);
      // Three inputs in four modes make twelve runs. The old output is put in place before each,
      // so a decoder that opened or emptied the target before its checks were done would be
      // caught.
      const ModeRun run = RunInMode("decode", mode, c.input, {"--key", kKeyText}, &existing);
      EXPECT_EQ(run.result.status, 1);
      EXPECT_EQ(run.result.err, "cfgcodec: " + run.inputName + ": " + c.reason + "\n");
      if (mode.output == Side::File) {
        EXPECT_EQ(run.output, existing);
        EXPECT_TRUE(run.result.out.empty());
      } else {
        // Bytes sent to standard output can't be taken back, so not even the good start of the
        // 600001-byte input may appear before the checksum at its end is known.
        EXPECT_TRUE(run.output.empty()) << run.output.size() << " bytes reached standard output";
      }
    }
  }
}

TEST(CliCheck, ReportsEachFileAndFailsUnlessAllAreSound) {
  TempDir dir;
  const Bytes good = LibraryEncode(RandomBytes(999, 2), kKey);
  Bytes bad = good;
  bad[4] ^= 0x80;  // a checksum byte
  WriteBytes(dir.file("good.cfg"), good);
  WriteBytes(dir.file("bad.cfg"), bad);
  WriteBytes(dir.file("short.cfg"), {0x8A, 0xC3, 0x12, 0x34, 0x56});
  WriteBytes(dir.file("plain.ini"), ToBytes("[a]\nb=c\n"));
  WriteBytes(dir.file("empty.ini"), {});
  std::filesystem::create_directory(dir.path() / "folder");

  const RunResult mixed =
      RunCfgcodec({"check", dir.file("good.cfg"), dir.file("bad.cfg"), dir.file("missing.cfg"),
                   dir.file("short.cfg"), dir.file("plain.ini"), dir.file("folder"),
                   dir.file("empty.ini")});
  EXPECT_EQ(mixed.status, 1);
  const std::string out(mixed.out.begin(), mixed.out.end());
  EXPECT_EQ(Lines(out), (std::vector<std::string>{
                            dir.file("good.cfg") + ": encoded, checksum ok",
                            dir.file("bad.cfg") + ": encoded, checksum mismatch",
                            dir.file("short.cfg") + ": encoded, header truncated",
                            dir.file("plain.ini") + ": not encoded",
                            dir.file("empty.ini") + ": not encoded",
                        }));
  EXPECT_EQ(Lines(mixed.err),
            (std::vector<std::string>{
                "cfgcodec: " + dir.file("missing.cfg") + ": cannot read the input: " +
                    OpenFailureText(dir.file("missing.cfg")),
                "cfgcodec: " + dir.file("folder") + ": not a regular file",
            }));

  WriteBytes(dir.file("also-good.cfg"), LibraryEncode({}, 0));
  const RunResult sound = RunCfgcodec({"check", dir.file("good.cfg"), dir.file("also-good.cfg")});
  EXPECT_EQ(sound.status, 0);
  EXPECT_EQ(sound.err, "");
  EXPECT_EQ(Lines(std::string(sound.out.begin(), sound.out.end())).size(), 2u);

  RunOptions fromPipe;
  fromPipe.input = bad;
  const RunResult piped = RunCfgcodec({"check", "-"}, fromPipe);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(std::string(piped.out.begin(), piped.out.end()),
            "standard input: encoded, checksum mismatch\n");
  EXPECT_EQ(piped.err, "");

  // A single unsound file is enough to fail. check decodes each text to look
  // for conflict markers, so it takes the key as the other commands do, and
  // an invalid CFGCODEC_KEY is a usage error that checks nothing.
  RunOptions badKey;
  badKey.env["CFGCODEC_KEY"] = "not hex";
  EXPECT_EQ(RunCfgcodec({"check", dir.file("plain.ini")}).status, 1);
  const RunResult refused = RunCfgcodec({"check", dir.file("good.cfg")}, badKey);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, Bytes{});
  EXPECT_NE(refused.err.find("CFGCODEC_KEY"), std::string::npos) << refused.err;
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;  // "IN" and "OUT" stand for paths in the scratch folder
  std::map<std::string, std::string> env;
};

TEST(CliUsage, ErrorsExitWithTwoAndOneLineAndWriteNothing) {
  const UsageCase cases[] = {
      {"key with a non-hex digit", {"encode", "--key", "12G4", "IN"}, {}},
      {"key of nine digits", {"encode", "--key", "123456789", "IN"}, {}},
      {"key that is only a prefix", {"decode", "--key", "0x", "IN"}, {}},
      {"empty key", {"encode", "--key", "", "-o", "OUT", "IN"}, {}},
      {"invalid CFGCODEC_KEY", {"encode", "-o", "OUT", "IN"}, {{"CFGCODEC_KEY", "0xKEY"}}},
      {"empty CFGCODEC_KEY", {"decode", "-o", "OUT", "IN"}, {{"CFGCODEC_KEY", ""}}},
      {"unknown option", {"encode", "--fast", "IN"}, {}},
      {"missing INPUT", {"encode", "-o", "OUT"}, {}},
      {"missing -o value", {"decode", "IN", "-o"}, {}},
      {"two inputs", {"encode", "IN", "IN"}, {}},
      {"unknown subcommand", {"compress", "IN"}, {}},
      {"no subcommand", {}, {}},
      {"check without files", {"check"}, {}},
      {"invalid key given to check", {"check", "--key", "xyz", "IN"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.file("in.ini"), ToBytes("a=b\n"));
    std::vector<std::string> args;
    for (const std::string& arg : c.args)
      args.push_back(arg == "IN" ? dir.file("in.ini") : arg == "OUT" ? dir.file("out") : arg);
    RunOptions options;
    options.env = c.env;
    const RunResult r = RunCfgcodec(args, options);
    EXPECT_EQ(r.status, 2);
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_EQ(lines[0].rfind("cfgcodec: ", 0), 0u) << lines[0];
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.ini"});
  }
}

TEST(CliKey, OptionBeatsEnvironmentBeatsBuiltInAndEachRoundTrips) {
  const Bytes plain = RandomBytes(64, 21);
  struct KeyCase {
    const char* name;
    std::vector<std::string> keyArgs;
    std::map<std::string, std::string> env;
    std::uint32_t expectedKey;
  };
  // The rows also fix the accepted spellings: 0x or 0X or no prefix, letters in either case, and
  // fewer than eight digits, so "7" is 0x7. The last row shows that a bad environment value does
  // no harm once --key is given.
  const KeyCase cases[] = {
      {"built-in", {}, {}, BuiltInScrambleKey()},
      {"--key with 0x", {"--key", "0x1234abcd"}, {}, 0x1234ABCDu},
      {"--key upper case, no prefix", {"--key", "CAFEF00D"}, {}, 0xCAFEF00Du},
      {"--key short", {"--key", "7"}, {}, 0x7u},
      {"CFGCODEC_KEY", {}, {{"CFGCODEC_KEY", "0XBEEF"}}, 0xBEEFu},
      {"--key over CFGCODEC_KEY", {"--key", "0x1234abcd"}, {{"CFGCODEC_KEY", "BEEF"}}, 0x1234ABCDu},
      {"--key over an invalid CFGCODEC_KEY", {"--key", "CAFEF00D"}, {{"CFGCODEC_KEY", "junk"}}, 0xCAFEF00Du},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.file("in.ini"), plain);
    RunOptions options;
    options.env = c.env;
    std::vector<std::string> encodeArgs{"encode"};
    encodeArgs.insert(encodeArgs.end(), c.keyArgs.begin(), c.keyArgs.end());
    encodeArgs.insert(encodeArgs.end(), {"-o", dir.file("enc"), dir.file("in.ini")});
    const RunResult encoded = RunCfgcodec(encodeArgs, options);
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    // This comparison proves which key was used. The round trip below would pass with any key, as
    // long as both runs picked the same one.
    EXPECT_EQ(ReadBytes(dir.file("enc")), LibraryEncode(plain, c.expectedKey));

    std::vector<std::string> decodeArgs{"decode"};
    decodeArgs.insert(decodeArgs.end(), c.keyArgs.begin(), c.keyArgs.end());
    decodeArgs.insert(decodeArgs.end(), {"-o", "-", dir.file("enc")});
    const RunResult decoded = RunCfgcodec(decodeArgs, options);
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.out, plain);
  }
  // The keys above really differ in the scrambled bytes, header aside.
  const Bytes a = LibraryEncode(plain, 0x1234ABCDu), b = LibraryEncode(plain, 0xBEEFu);
  // The payload starts at byte 6. If these two keys scrambled it alike, the comparisons above
  // could not tell a right choice of key from a wrong one.
  EXPECT_NE(Bytes(a.begin() + 6, a.end()), Bytes(b.begin() + 6, b.end()));
}

TEST(CliHelp, HelpShowsEverySubcommandWithAnExampleAndVersionPrintsIt) {
  const RunResult help = RunCfgcodec({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  const std::string text(help.out.begin(), help.out.end());
  // The space after each subcommand means that an argument must follow, so a bare mention at the
  // end of a line does not count as an example.
  for (const char* example : {"cfgcodec encode ", "cfgcodec decode ", "cfgcodec check ", "cfgcodec edit ",
                              "cfgcodec get ", "cfgcodec set "})
    EXPECT_NE(text.find(example), std::string::npos) << example << " missing from\n" << text;
  // Nobody should take the scrambling for protection, or a decode's success
  // for proof that the key was right.
  for (const char* warning : {"not encryption", "do not keep secrets", "wrong key is not detected"})
    EXPECT_NE(text.find(warning), std::string::npos) << warning << " missing from\n" << text;

  for (const char* command : {"encode", "decode", "check"}) {
    const RunResult sub = RunCfgcodec({command, "--help"});
    EXPECT_EQ(sub.status, 0);
    const std::string subText(sub.out.begin(), sub.out.end());
    EXPECT_NE(subText.find(std::string("Example:\n  cfgcodec ") + command), std::string::npos)
        << subText;
    EXPECT_NE(subText.find("/dev/stdin"), std::string::npos) << subText;
  }
  // These four are held only to the example, not to the /dev/stdin hint. "show" appears here
  // though the check of the general help above does not ask for it.
  for (const char* command : {"edit", "show", "get", "set"}) {
    const RunResult sub = RunCfgcodec({command, "--help"});
    EXPECT_EQ(sub.status, 0);
    const std::string subText(sub.out.begin(), sub.out.end());
    EXPECT_NE(subText.find(std::string("Example:\n  cfgcodec ") + command), std::string::npos)
        << subText;
  }

  const RunResult version = RunCfgcodec({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(std::string(version.out.begin(), version.out.end()),
            std::string("cfgcodec ") + CFGCODEC_VERSION + "\n");
}

}  // namespace
