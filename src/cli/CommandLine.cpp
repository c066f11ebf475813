// The CLI11 description of cfgcodec's subcommands and options.
#include "CommandLine.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "ExitStatus.h"
#include "Messages.h"
#include "OptionValues.h"
#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

namespace {

const std::string kKeyHelp =
    std::string("Scrambling key, ") + kScrambleKeySyntax + "; "
    "wins over CFGCODEC_KEY, which wins over the built-in key. "
    "A wrong key is not detected: decode then writes garbage";

// CLI11 reads the returned string as the complaint, and an empty one as acceptance. The word
// itself is left unchanged, so keyText holds the key as typed and not its parsed value. The
// validator is built at the first call and shared by each subcommand that takes --key.
const CLI::Validator& KeyValidator() {
  static const CLI::Validator validator(
      [](std::string& text) {
        return ParseScrambleKey(text) ? std::string()
                                      : std::string("not a valid key: expected ") + kScrambleKeySyntax;
      },
      "", "key");
  return validator;
}

// The option writes into request when the line is parsed, so request has to outlive the parse. The
// same holds for the other helpers here that take a request.
CLI::Option* AddKeyOption(CLI::App& sub, CliRequest& request) {
  return sub.add_option("--key", request.keyText, kKeyHelp)->type_name("HEX")->check(KeyValidator());
}

// The range turns away 0 and whatever does not fit in 16 bits; whether the system knows the page
// is not looked at here.
CLI::Option* AddCodePageOption(CLI::App& sub, CliRequest& request) {
  return sub.add_option("--code-page", request.codePage,
                        "The single-byte ANSI code page of a file that is neither UTF-16 (by its mark) nor UTF-8, "
                        "such as 1250 or 1251 (default: the system's on Windows, 1252 elsewhere)")
      ->type_name("NUMBER")
      ->check(CLI::Range(1u, 65535u));
}

CLI::Option* AddNoSyncOption(CLI::App& sub, CliRequest& request) {
  return sub.add_flag("--no-sync", request.noSync,
                      "Do not wait for outputs to reach the disk (for scratch work: a crash of the "
                      "machine may then lose them)");
}

// Batches of files named in a list, left out by a pattern, or only previewed.
void AddBatchListOptions(CLI::App& sub, CliRequest& request) {
  // Kept so that --null can name it as the option it depends on.
  CLI::Option* list =
      sub.add_option("--files-from", request.filesFrom,
                     "Also do the files named in FILE, one a line (- reads standard input); they count as "
                     "found by -r in the working folder: links skipped, relative names keep their path under DIR")
          ->type_name("FILE");
  // Without --files-from this flag has nothing to act on, and CLI11 refuses the command line
  // instead of ignoring it.
  sub.add_flag("-0,--null", request.nullSeparated,
               "The names in --files-from's list end with a NUL byte instead of a line end (find -print0)")
      ->needs(list);
  // An option that fills a vector would by default go on taking the words after it. With extra
  // arguments off, "--exclude .git boards/" has one pattern and leaves boards/ as an input; a
  // second pattern needs a second --exclude.
  sub.add_option("--exclude", request.excludes,
                 "Leave out files and folders matching GLOB (repeatable): * and ? never match /; without / "
                 "GLOB matches the name, with / the path below the walked folder; a matching folder is not walked")
      ->type_name("GLOB")
      ->allow_extra_args(false);
  sub.add_flag("--dry-run", request.dryRun,
               "Write nothing: print one line per file that would be written or replaced");
  sub.add_flag("--summary", request.summary,
               "At the end, one line on standard error: files done, skipped, failed, bytes, seconds");
}

// Describes what encode and decode share and returns the subcommand, to which the caller adds the
// flags of its own direction. The order of the calls matters: an exclusion given by name finds
// only options already added to this subcommand, and CLI11 throws when the name is unknown.
CLI::App* AddTransform(CLI::App& app, const char* name, const std::string& description,
                       const std::string& example, CliRequest& request) {
  CLI::App* sub = app.add_subcommand(name, description);
  AddKeyOption(*sub, request);
  CLI::Option* output =
      sub->add_option("-o,--output", request.output,
                      "Output file, replaced safely; - or /dev/stdout writes standard output, "
                      "/dev/stderr standard error")
          ->type_name("OUTPUT");
  // CLI11 makes an exclusion mutual, so stating it on the later option is enough: -o with
  // --output-dir fails in either order.
  CLI::Option* outputDir =
      sub->add_option("--output-dir", request.outputDir,
                      "Write each output under DIR with its input's name; with -r the walked folders' "
                      "trees are mirrored there, folders created as needed")
          ->type_name("DIR")
          ->excludes(output);
  // With this flag the three ways of placing outputs, -o, --output-dir and --in-place, rule each
  // other out in pairs.
  sub->add_flag("--in-place", request.inPlace, "Replace each input with its result, safely")
      ->excludes(output)
      ->excludes(outputDir);
  sub->add_flag("-r,--recursive", request.recursive,
                "Do every file in the folders among the inputs and below them; symbolic links "
                "inside are skipped, each with a line");
  sub->add_flag("--follow-links", request.followLinks,
                "With -r, read links to files inside the walked folders too (links to folders are "
                "still skipped); only for trees no one else can write");
  // Has to stay below --in-place and --recursive, which are looked up by name here. The pointer is
  // kept because four more exclusions follow once their options exist.
  CLI::Option* beside = sub->add_option("--beside-suffix", request.besideSuffix,
                  "Write each output beside its input, SUFFIX put before the extension (a.ini with "
                  "-encoded: a-encoded.ini); a file already at that name is never replaced")
      ->type_name("SUFFIX")
      ->excludes(output)
      ->excludes(outputDir)
      ->excludes("--in-place")
      ->excludes("--recursive");
  // The range refuses 0, so a jobs value that was given is at least 1.
  sub->add_option("-j,--jobs", request.jobs, "Files done at once (default: one per processor, at most 3)")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  sub->add_flag("--quiet", request.quiet, "No progress line on a terminal");
  AddNoSyncOption(*sub, request);
  // Must run before the exclusions below it, since they look up --files-from, --exclude, --dry-run
  // and --summary by name.
  AddBatchListOptions(*sub, request);
  // Each input beside itself, one by one: no list, pattern, preview or totals.
  beside->excludes("--files-from")->excludes("--exclude")->excludes("--dry-run")->excludes("--summary");
  // Required unless --files-from names the inputs: RunCli tells.
  sub->add_option("INPUT", request.inputs,
                  "Input files (folders with -r); - or /dev/stdin reads standard input. Several "
                  "need --output-dir or --in-place")
      ->type_name("");
  // The indent covers the first example only; a caller passing several puts a line end and two
  // blanks between them itself.
  sub->footer("Example:\n  " + example);
  return sub;
}

// The default name comes from the constant in the codec's header, so the help follows when that
// changes.
std::string EncodeDescription() {
  return std::string("Encode a plain configuration file (default output: ") + kEncoderOutputName +
         " beside INPUT)";
}

std::string DecodeDescription() {
  return std::string("Decode an encoded configuration file (default output: ") +
         kDecoderOutputName + " beside INPUT)";
}

// edit, show, get and set: the text of a file, whether it is encoded or plain.
void AddTextCommands(CLI::App& app, CliRequest& request, const std::function<bool(const char*)>& wanted,
                     std::vector<std::pair<CLI::App*, Command>>& commands) {
  // Each block runs only when its command is wanted, binds its words to fields of the shared
  // request and records which Command it stands for. Several commands bind the same field, such as
  // file, which works because a command line may name just one subcommand.
  if (wanted("edit")) {
    CLI::App* edit = app.add_subcommand(
        "edit", "Edit an encoded file's text in $VISUAL, else $EDITOR, else vi; saved changes are encoded "
                "back over FILE");
    AddKeyOption(*edit, request);
    AddNoSyncOption(*edit, request);
    edit->add_option("FILE", request.file, "The encoded file; a missing one is created when something is saved")
        ->type_name("")
        ->required();
    edit->footer("Example:\n  cfgcodec edit device.cfg\n  VISUAL='code --wait' cfgcodec edit device.cfg");
    // The pair is how ParseCommandLine gets from the CLI11 subcommand that was parsed to a
    // Command; a block that left it out would parse well and leave request.command at its default.
    commands.emplace_back(edit, Command::Edit);
  }
  if (wanted("show")) {
    CLI::App* show = app.add_subcommand(
        "show", "Write each FILE's text to standard output: decoded when encoded, as it is when plain");
    AddKeyOption(*show, request);
    show->add_flag("--textconv", request.textconv,
                   "For git's textconv: a damaged encoded file shows as one line saying so, with exit status 0, "
                   "so that git log -p goes on past it");
    // A vector, since show takes several files, where edit, get, set and unset bind the single
    // file field.
    show->add_option("FILE", request.files, "Files to show; - or /dev/stdin reads standard input")
        ->type_name("")
        ->required();
    // The textconv setting ends in -- because git appends a file name to it, and a name starting
    // with '-' would otherwise be read as an option.
    show->footer("Example:\n  cfgcodec show device.cfg | less\n  git config diff.cfgcodec.textconv \"cfgcodec show --textconv --\"");
    commands.emplace_back(show, Command::Show);
  }
  if (wanted("get")) {
    CLI::App* get = app.add_subcommand(
        "get", "Print the value of KEY in SECTION (exit status 1 when missing); without KEY the section's "
               "key names, without SECTION the section names");
    AddKeyOption(*get, request);
    AddCodePageOption(*get, request);
    get->add_option("FILE", request.file, "An encoded or plain file")->type_name("")->required();
    // Positional words are filled in the order they are added, so KEY cannot be given without
    // SECTION. Neither is required, which gives get its three forms: a value, a section's keys, or
    // the section names.
    get->add_option("SECTION", request.section, "Section name (any case)")->type_name("");
    // This is the name of a setting; the scrambling key of --key goes to keyText.
    get->add_option("KEY", request.key, "Key name (any case)")->type_name("");
    get->footer("Example:\n  cfgcodec get device.cfg Network Timeout");
    commands.emplace_back(get, Command::Get);
  }
  if (wanted("set")) {
    CLI::App* set = app.add_subcommand(
        "set", "Set KEY in SECTION to VALUE, adding the key or section when missing; FILE keeps its form "
               "(encoded or plain) and every other byte");
    AddKeyOption(*set, request);
    AddCodePageOption(*set, request);
    AddNoSyncOption(*set, request);
    set->add_option("FILE", request.file, "An existing encoded or plain file, replaced safely")
        ->type_name("")
        ->required();
    set->add_option("SECTION", request.section, "Section name (any case)")->type_name("")->required();
    set->add_option("KEY", request.key, "Key name (any case)")->type_name("")->required();
    set->add_option("VALUE", request.value, "The new value (put -- before one that starts with -)")
        ->type_name("")
        ->required();
    // The words arrive as one flat list after the first setting has filled section, key and value.
    // In the second example below, "Network Retries 5 Log Level debug" becomes six entries here,
    // two settings of three words.
    set->add_option("MORE", request.moreSettings,
                    "Further SECTION KEY VALUE settings, made in order in the same single write; every "
                    "one is checked before anything is written")
        ->type_name("");
    set->footer("Example:\n  cfgcodec set device.cfg Network Timeout 30\n"
                "  cfgcodec set device.cfg Network Timeout 30 Network Retries 5 Log Level debug");
    commands.emplace_back(set, Command::Set);
  }
  if (wanted("unset")) {
    CLI::App* unset = app.add_subcommand(
        "unset", "Remove KEY from SECTION, or without KEY the whole section (its header up to the next one); "
                 "exit status 1 when missing");
    AddKeyOption(*unset, request);
    AddCodePageOption(*unset, request);
    AddNoSyncOption(*unset, request);
    unset->add_option("FILE", request.file, "An existing encoded or plain file, replaced safely")
        ->type_name("")
        ->required();
    unset->add_option("SECTION", request.section, "Section name (any case); the first match")
        ->type_name("")
        ->required();
    // Not required, and leaving it out widens the command from one key to the whole section.
    unset->add_option("KEY", request.key, "Key name (any case); the first match in that section")->type_name("");
    unset->footer("Example:\n  cfgcodec unset device.cfg Network Timeout\n  cfgcodec unset device.cfg Debug");
    commands.emplace_back(unset, Command::Unset);
  }
}

// merge-driver and diff: files as a repository holds them.
void AddRepositoryCommands(CLI::App& app, CliRequest& request, const std::function<bool(const char*)>& wanted,
                           std::vector<std::pair<CLI::App*, Command>>& commands) {
  if (wanted("merge-driver")) {
    CLI::App* merge = app.add_subcommand(
        "merge-driver", "git's merge driver: merge the decoded texts of %O %A %B by setting, in memory, into %A, "
                        "in %A's form; conflicts are marked in the text and give exit status 1");
    AddKeyOption(*merge, request);
    AddNoSyncOption(*merge, request);
    // Three words are the least, %O %A %B; the five optional ones, %L, %P, %S, %X and %Y, bring
    // the most to eight. They are told apart by position alone, so a label can be given only when
    // %L and %P come before it.
    merge->add_option("ARGUMENTS", request.mergeArguments,
                      "%O %A %B, then optionally %L (digits), %P, and %S %X %Y (the markers' labels); from %O on no word "
                      "is an option, so options come before it")
        ->type_name("")
        ->expected(3, 8)
        ->required();
    // The driver line in the example has its own -- although ParseCommandLine puts one in when it
    // is missing.
    merge->footer("Example:\n  git config merge.cfgcodec.driver 'cfgcodec merge-driver -- %O %A %B %L %P'\n"
                  "  echo '*.cfg merge=cfgcodec' >> .gitattributes");
    commands.emplace_back(merge, Command::MergeDriver);
  }
  if (wanted("diff")) {
    CLI::App* diff = app.add_subcommand(
        "diff", "Compare two files, encoded or plain, setting by setting: +[S] k=v, -[S] k=v, ~[S] k: old -> new; "
                "exit status 0 when the same, 1 when different, 2 on trouble");
    AddKeyOption(*diff, request);
    AddCodePageOption(*diff, request);
    // Kept so that --json can exclude it: the output is either a unified diff or records.
    CLI::Option* text = diff->add_flag("--text", request.textDiff, "A unified diff of the decoded texts instead");
    diff->add_flag("--json", request.json, "One JSON object per difference: op, section, key, old, new")
        ->excludes(text);
    // Exactly two words are taken, so one file or three are refused while parsing, before either
    // is opened.
    diff->add_option("FILE", request.files,
                     "The two files, A then B; - or /dev/stdin reads standard input (for one of them)")
        ->type_name("")
        ->expected(2)
        ->required();
    diff->footer("Example:\n  cfgcodec diff old.cfg device.cfg\n  cfgcodec diff --json old.cfg device.cfg");
    commands.emplace_back(diff, Command::Diff);
  }
  if (wanted("git-setup")) {
    // The one subcommand without --key: it describes files to git and is given none to decode.
    CLI::App* setup = app.add_subcommand(
        "git-setup", "Set the git repository in the working folder up for encoded files, once: .gitattributes "
                     "lines, the textconv and the merge driver; run again it changes nothing");
    setup->add_flag("--global", request.global,
                    "Put the textconv and the merge driver in your own git configuration, for every repository");
    setup->add_flag("--check", request.checkOnly,
                    "Change nothing: print what is missing, exit status 1 when anything is");
    AddNoSyncOption(*setup, request);
    // The default named in the help is not filled in here; an empty list is how the request says
    // that no pattern was given.
    setup->add_option("PATTERN", request.patterns, "Patterns of the encoded files in .gitattributes (default: *.cfg)")
        ->type_name("");
    setup->footer("Example:\n  cfgcodec git-setup\n  cfgcodec git-setup '*.cfg' 'boards/*.ini'\n"
                  "  cfgcodec git-setup --check");
    commands.emplace_back(setup, Command::GitSetup);
  }
}

// set's VALUE taken for an option ("set f S k -verbose" reads as a missing
// VALUE): the way to give it.
std::string DashedValueHint(const std::string& command, const std::vector<std::string>& args) {
  if (command != "set") return {};
  // Looks for the first word that CLI11 would take for an option though it is not one of those
  // listed here. A single "-" is too short to count, and starts_with also covers "--key=...". For
  // "set f S k -verbose" the hint ends in "-- -verbose". Once a "--" turns up the user has already
  // separated the value, and the hint would mislead.
  for (const std::string& word : args) {
    if (word == "--") return {};
    if (word.size() > 1 && word[0] == '-' && !word.starts_with("--key") && word != "--no-sync" && word != "-h" &&
        word != "--help")
      return "; a value that starts with - goes after --: cfgcodec set FILE SECTION KEY -- " + word;
  }
  return {};
}

}  // namespace

// Returns a request with status 0 when there is something to run, or no request and the status to
// exit with, after a help text, the version or a problem has been written.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                              std::ostream& err) {
  // Declared before app and kept to the end, because the options described below hold references
  // to its fields and parse writes through them.
  CliRequest request;
  CLI::App app("Encodes plain configuration files into encoded configuration files and back.",
               kProgramName);
  // Asking for the version ends the parse with an exception derived from CLI::Success, which is
  // handled below together with help.
  app.set_version_flag("--version", std::string(kProgramName) + " " + CFGCODEC_VERSION);
  // Sets both the least and the most, so a line naming no subcommand fails too.
  app.require_subcommand(1);

  // Describing every option costs more than the rest of a small encode (the
  // options parse their own names as they are added), so only the subcommand
  // the first word names is described; help without one, and every mistake,
  // still see them all. --version first is answered before any subcommand.
  static constexpr std::array<const char*, 11> kCommandNames = {
      "encode", "decode", "check", "edit", "show", "get", "set", "unset", "merge-driver", "diff", "git-setup"};
  const std::string first = args.empty() ? std::string() : args.front();
  // The list above has to agree with the blocks below. A command missing from the list is refused
  // as unknown although it is described; a name in the list without a block makes get_subcommand
  // throw further down, outside the try.
  const bool named = std::find(kCommandNames.begin(), kCommandNames.end(), first) != kCommandNames.end();
  // With "get" first this is true for "get" alone, with "--help", a mistyped word or no word at
  // all it is true for each name, and with "--version" for none.
  const std::function<bool(const char*)> wanted = [&](const char* name) {
    return first != "--version" && (!named || first == name);
  };

  // Filled by the blocks that run, so with a known first word it holds one entry.
  std::vector<std::pair<CLI::App*, Command>> commands;
  if (wanted("encode")) {
    CLI::App* encode = AddTransform(app, "encode", EncodeDescription(),
                                    "cfgcodec encode -o device.cfg settings.ini\n  cfgcodec encode -r --output-dir encoded/ boards/",
                                    request);
    // Added here and not in AddTransform, so decode refuses it as an unknown option; --skip-plain
    // is decode's alone in the same way.
    encode->add_flag("--skip-encoded", request.skipEncoded,
                     "Leave files that are already encoded (with a matching checksum) alone");
    // Explorer's "Encode a copy": a file that already begins as an encoded
    // one, sound or damaged, is never encoded a second time there.
    encode->add_flag("--refuse-encoded", request.refuseEncoded,
                     "With --beside-suffix: fail on a file that is already encoded, sound or damaged, "
                     "instead of encoding it again")
        ->needs(encode->get_option("--beside-suffix"));
    commands.emplace_back(encode, Command::Encode);
  }
  if (wanted("decode")) {
    CLI::App* decode = AddTransform(app, "decode", DecodeDescription(),
                                    "cfgcodec decode --key 0x1234ABCD -o settings.ini device.cfg\n  cfgcodec decode --in-place --skip-plain *.cfg",
                                    request);
    decode->add_flag("--skip-plain", request.skipPlain,
                     "Leave files that are not encoded alone instead of failing on them");
    commands.emplace_back(decode, Command::Decode);
  }
  if (wanted("check")) {
    CLI::App* check = app.add_subcommand(
        "check", "Tell for each FILE whether it is an encoded file with a matching checksum and no unresolved "
                 "merge conflict");
    AddKeyOption(*check, request);
    // Kept so that --format can exclude it. The two fill different fields, json and checkFormat,
    // and a line giving both is refused even when they agree.
    CLI::Option* json = check->add_flag(
        "--json", request.json,
        "One JSON object a line: path, state (sound, checksum-mismatch, header-truncated, "
        "not-encoded or error), size, error for an error, and conflict: true for conflict markers");
    // The word is stored as text once it is known to be one of the four; turning it into a format
    // happens after the parse.
    check->add_option("--format", request.checkFormat,
                      "plain (the default), json (as --json), github (GitHub Actions ::error lines for the files "
                      "that fail) or junit (a JUnit XML report, one test case a file)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"plain", "json", "github", "junit"}))
        ->excludes(json);
    check->add_flag("-r,--recursive", request.recursive,
                    "Check every file in the folders among the FILEs and below them; symbolic links "
                    "inside are skipped, each with a line");
    check->add_flag("--follow-links", request.followLinks,
                    "With -r, read links to files inside the walked folders too (links to folders are "
                    "still skipped)");
    check->add_flag("--quiet", request.quiet, "Write the lines of the files that fail only");
    CLI::Option* list =
        check->add_option("--files-from", request.filesFrom,
                          "Also check the files named in FILE, one a line (- reads standard input), as if found "
                          "by -r in the working folder; an empty list checks nothing")
            ->type_name("FILE");
    check->add_flag("-0,--null", request.nullSeparated,
                    "The names in --files-from's list end with a NUL byte instead of a line end (find -print0)")
        ->needs(list);
    // One pattern for each --exclude, as for encode and decode, so that the FILE after it is not
    // taken as another.
    check->add_option("--exclude", request.excludes,
                      "Leave out files and folders matching GLOB (repeatable), as encode -r does: a matching "
                      "folder is not walked (--exclude .git)")
        ->type_name("GLOB")
        ->allow_extra_args(false);
    check->add_flag("--summary", request.summary,
                    "At the end, the counts: files checked, sound, unsound, unreadable, skipped (with --json a "
                    "last record, otherwise a line on standard error)");
    // Required unless --files-from names the files: RunCli tells.
    check->add_option("FILE", request.files, "Files to check (folders with -r); - or /dev/stdin reads standard input")
        ->type_name("");
    check->footer("Example:\n  cfgcodec check device.cfg backup/*.cfg\n  cfgcodec check --json -r configs/");
    commands.emplace_back(check, Command::Check);
  }
  // Both helpers get the same request, test and list, so their commands are picked, parsed and
  // recorded just as the three above.
  AddTextCommands(app, request, wanted, commands);
  AddRepositoryCommands(app, request, wanted, commands);

  // Shown by the program's own help; each subcommand has a footer of its own. The names and exit
  // statuses are plain text here and have to be changed by hand along with the code.
  app.footer(
      "Examples:\n"
      "  cfgcodec encode settings.ini            writes ConfigEncoder.ini beside it\n"
      "  cfgcodec decode -o settings.ini device.cfg\n"
      "  cfgcodec check device.cfg other.cfg     exit status 0 when all are sound\n"
      "  cfgcodec edit device.cfg                decode, edit, encode back\n"
      "  cfgcodec get device.cfg Network Timeout\n"
      "  cfgcodec set device.cfg Network Timeout 30\n"
      "  cfgcodec unset device.cfg Network Timeout\n"
      "  cfgcodec check --json -r configs/         one JSON object per file\n"
      "  cfgcodec diff old.cfg device.cfg        the settings that differ\n"
      "  cfgcodec merge-driver -- %O %A %B %L %P git's merge driver (see the manual)\n"
      "  cfgcodec git-setup                      textconv and merge driver for *.cfg\n"
      "\n"
      "Exit status: 0 success, 1 an operation failed or a file is unsound, 2 usage error;\n"
      "diff: 0 the same settings, 1 different, 2 trouble; merge-driver: 1 conflicts, 2 trouble;\n"
      "get, set, unset: 3 the file holds unresolved merge conflict markers.\n"
      "\n"
      "The scrambling is a fixed 32-bit XOR, not encryption: anyone with this program,\n"
      "or with one plain file and its encoded form, can read every file made with the\n"
      "same key. It guards against damage and casual reading, not against anyone who\n"
      "wants the contents: do not keep secrets in these files believing otherwise.\n"
      "The checksum covers the stored bytes, so a wrong key is not detected: decode\n"
      "with another key succeeds and writes garbage.");

  // CLI11 reports a mistyped subcommand only as a missing one.
  if (!args.empty() && !args.front().starts_with('-') && !named) {
    // A first word starting with '-' is left to CLI11, since it may be --help, and so is an empty
    // command line. An empty first word does end here. The names in the message repeat
    // kCommandNames and have to be kept in step with it.
    ReportProblem(err, "unknown command '" + args.front() +
                           "': expected encode, decode, check, edit, show, get, set, unset, merge-driver, diff or git-setup (see cfgcodec --help)");
    return {std::nullopt, kExitUsage};
  }

  // Each option's value is looked over before CLI11 reads it (OptionValues.h).
  std::vector<std::string> words = args;
  // Only for a known command, because get_subcommand throws when the name was not described;
  // wanted has made sure that this one was.
  if (named) {
    // The words after the subcommand, so positions found in them are one less than in words. The
    // insertion below adds that one back: in "merge-driver --no-sync a b c" the first operand is
    // at 1 in rest, and "--" goes in at 2 in words, just before a.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const bool merge = first == "merge-driver";
    const OptionWords checked = CheckOptionValues(*app.get_subcommand(first), rest, merge);
    // A problem found here ends the run with the usage status before CLI11 has seen any word.
    if (checked.problem) {
      ReportProblem(err, *checked.problem + " (see cfgcodec --help)");
      return {std::nullopt, kExitUsage};
    }
    // git passes the driver the path being merged, which may be any name
    // ("-x.cfg", "--help.cfg"): from %O on, no word is an option.
    if (merge && !checked.separated && checked.firstOperand < rest.size())
      words.insert(words.begin() + 1 + static_cast<std::ptrdiff_t>(checked.firstOperand), "--");
  }
  // CLI11's parse of a vector expects the words last to first, without the program's name, and
  // takes them off the back. It changes the vector it is given, so it gets a copy of its own.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::Success& e) {
    // Help and version end here: exit writes the text to out and gives status 0. This handler has
    // to come before the next one, since Success is itself a ParseError and would otherwise be
    // reported as a usage problem.
    return {std::nullopt, app.exit(e, out, err)};
  } catch (const CLI::ParseError& e) {
    // The hint is empty for commands other than set, so their message is CLI11's own text and the
    // pointer to --help.
    ReportProblem(err, std::string(e.what()) + DashedValueHint(first, args) + " (see cfgcodec --help)");
    return {std::nullopt, kExitUsage};
  }

  // Just one subcommand can have been parsed by now, as require_subcommand saw to, so at most one
  // entry sets the command.
  for (const auto& [sub, command] : commands)
    if (sub->parsed()) request.command = command;
  // Moved only after the last use of app, whose options still refer to the fields of the emptied
  // request.
  return {std::move(request), kExitSuccess};
}

}  // namespace cfgcodec
