// The CLI11 description of cfgcodec's subcommands and options.
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "codec/file/ConfigCodec.h"

namespace cfgcodec {

namespace {

const std::string kKeyHelp =
    std::string("Scrambling key, ") + kScrambleKeySyntax + "; "
    "wins over CFGCODEC_KEY, which wins over the built-in key. "
    "A wrong key is not detected: decode then writes garbage";

const CLI::Validator& KeyValidator() {
  static const CLI::Validator validator(
      [](std::string& text) {
        return ParseScrambleKey(text) ? std::string()
                                      : std::string("not a valid key: expected ") + kScrambleKeySyntax;
      },
      "", "key");
  return validator;
}

CLI::App* AddTransform(CLI::App& app, const char* name, const std::string& description,
                       const std::string& example, CliRequest& request) {
  CLI::App* sub = app.add_subcommand(name, description);
  sub->add_option("--key", request.keyText, kKeyHelp)->type_name("HEX")->check(KeyValidator());
  CLI::Option* output =
      sub->add_option("-o,--output", request.output,
                      "Output file, replaced safely; - or /dev/stdout writes standard output, "
                      "/dev/stderr standard error")
          ->type_name("OUTPUT");
  CLI::Option* outputDir =
      sub->add_option("--output-dir", request.outputDir,
                      "Write each output under DIR with its input's name; with -r the walked folders' "
                      "trees are mirrored there, folders created as needed")
          ->type_name("DIR")
          ->excludes(output);
  sub->add_flag("--in-place", request.inPlace, "Replace each input with its result, safely")
      ->excludes(output)
      ->excludes(outputDir);
  sub->add_flag("-r,--recursive", request.recursive,
                "Do every file in the folders among the inputs and below them (links to folders "
                "inside are not followed)");
  sub->add_option("-j,--jobs", request.jobs, "Files done at once (default: one per processor)")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  sub->add_flag("--quiet", request.quiet, "No progress line on a terminal");
  sub->add_flag("--no-sync", request.noSync,
                "Do not wait for outputs to reach the disk (for scratch work: a crash of the "
                "machine may then lose them)");
  sub->add_option("INPUT", request.inputs,
                  "Input files (folders with -r); - or /dev/stdin reads standard input. Several "
                  "need --output-dir or --in-place")
      ->type_name("")
      ->required();
  sub->footer("Example:\n  " + example);
  return sub;
}

std::string EncodeDescription() {
  return std::string("Encode a plain configuration file (default output: ") + kEncoderOutputName +
         " beside INPUT)";
}

std::string DecodeDescription() {
  return std::string("Decode an encoded configuration file (default output: ") +
         kDecoderOutputName + " beside INPUT)";
}

}  // namespace

ParseOutcome ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                              std::ostream& err) {
  CliRequest request;
  CLI::App app("Encodes plain configuration files into encoded configuration files and back.",
               kProgramName);
  app.set_version_flag("--version", std::string(kProgramName) + " " + CFGCODEC_VERSION);
  app.require_subcommand(1);

  // Describing every option costs more than the rest of a small encode (the
  // options parse their own names as they are added), so only the subcommand
  // the first word names is described; help without one, and every mistake,
  // still see all three. --version first is answered before any subcommand.
  const std::string first = args.empty() ? std::string() : args.front();
  const bool named = first == "encode" || first == "decode" || first == "check";
  const auto wanted = [&](const char* name) { return first != "--version" && (!named || first == name); };

  CLI::App* encode = nullptr;
  CLI::App* decode = nullptr;
  CLI::App* check = nullptr;
  if (wanted("encode")) {
    encode = AddTransform(app, "encode", EncodeDescription(),
                          "cfgcodec encode -o device.cfg settings.ini\n  cfgcodec encode -r --output-dir encoded/ boards/",
                          request);
    encode->add_flag("--skip-encoded", request.skipEncoded,
                     "Leave files that are already encoded (with a matching checksum) alone");
  }
  if (wanted("decode")) {
    decode = AddTransform(app, "decode", DecodeDescription(),
                          "cfgcodec decode --key 0x1234ABCD -o settings.ini device.cfg\n  cfgcodec decode --in-place --skip-plain *.cfg",
                          request);
    decode->add_flag("--skip-plain", request.skipPlain,
                     "Leave files that are not encoded alone instead of failing on them");
  }
  if (wanted("check")) {
    check = app.add_subcommand("check", "Tell for each FILE whether it is an encoded file with a matching checksum");
    check->add_option("FILE", request.files, "Files to check; - or /dev/stdin reads standard input")
        ->type_name("")
        ->required();
    check->footer("Example:\n  cfgcodec check device.cfg backup/*.cfg");
  }

  app.footer(
      "Examples:\n"
      "  cfgcodec encode settings.ini            writes ConfigEncoder.ini beside it\n"
      "  cfgcodec decode -o settings.ini device.cfg\n"
      "  cfgcodec check device.cfg other.cfg     exit status 0 when all are sound\n"
      "  generate-settings | cfgcodec encode - > device.cfg\n"
      "\n"
      "Exit status: 0 success, 1 an operation failed or a file is unsound, 2 usage error.\n"
      "\n"
      "The scrambling is a fixed 32-bit XOR, not encryption: anyone with this program,\n"
      "or with one plain file and its encoded form, can read every file made with the\n"
      "same key. It guards against damage and casual reading, not against anyone who\n"
      "wants the contents: do not keep secrets in these files believing otherwise.\n"
      "The checksum covers the stored bytes, so a wrong key is not detected: decode\n"
      "with another key succeeds and writes garbage.");

  // CLI11 reports a mistyped subcommand only as a missing one.
  if (!args.empty() && !args.front().starts_with('-') && !named) {
    ReportProblem(err, "unknown command '" + args.front() +
                           "': expected encode, decode or check (see cfgcodec --help)");
    return {std::nullopt, kExitUsage};
  }

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::Success& e) {
    return {std::nullopt, app.exit(e, out, err)};
  } catch (const CLI::ParseError& e) {
    ReportProblem(err, std::string(e.what()) + " (see cfgcodec --help)");
    return {std::nullopt, kExitUsage};
  }

  if (encode != nullptr && encode->parsed())
    request.command = Command::Encode;
  else if (decode != nullptr && decode->parsed())
    request.command = Command::Decode;
  else
    request.command = Command::Check;
  return {std::move(request), kExitSuccess};
}

}  // namespace cfgcodec
