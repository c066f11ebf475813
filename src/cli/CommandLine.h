// Turning the argument list into a request, with CLI11. Help and version are
// answered here; every parse error becomes the usage status.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cfgcodec {

enum class Command { Encode, Decode, Check, Edit, Show, Get, Set, Unset, MergeDriver, Diff, GitSetup };

struct CliRequest {
  Command command = Command::Encode;
  std::vector<std::string> inputs;    // encode, decode: "-" is standard input
  std::optional<std::string> output;  // -o; "-" is standard output
  std::optional<std::string> keyText; // --key as given, already known to parse
  std::vector<std::string> files;     // check, show; diff: the two files
  bool textDiff = false;              // diff --text: a unified diff of the texts
  bool textconv = false;              // show --textconv: a damaged file is a line of output, not a failure
  std::vector<std::string> mergeArguments;  // merge-driver: %O %A %B [%L] [%P] [%S %X %Y]
  std::vector<std::string> patterns;  // git-setup: the .gitattributes patterns
  bool global = false;                // git-setup --global
  bool checkOnly = false;             // git-setup --check
  std::string file;                   // edit, get, set, unset
  std::optional<std::string> section; // get (optional), set, unset
  std::optional<std::string> key;     // get (optional), set, unset (optional)
  std::optional<std::string> value;   // set
  std::vector<std::string> moreSettings;  // set: further SECTION KEY VALUE triples
  bool json = false;                  // check --json, diff --json: one JSON object a line
  std::optional<std::string> checkFormat;  // check --format: plain, json, github or junit
  bool noSync = false;                // --no-sync: outputs are not flushed to the disk
  std::optional<unsigned> codePage;   // --code-page N: get, set, unset, diff
  // Batches:
  bool recursive = false;                // -r: folders among the inputs are walked (check too)
  bool followLinks = false;              // --follow-links: links to files in walked folders are read
  std::optional<std::string> outputDir;  // --output-dir DIR
  bool inPlace = false;                  // --in-place
  std::optional<std::string> besideSuffix;  // --beside-suffix: outputs beside their inputs, never replacing
  bool skipPlain = false;                // decode --skip-plain
  bool skipEncoded = false;              // encode --skip-encoded
  bool refuseEncoded = false;            // encode --refuse-encoded (with --beside-suffix)
  unsigned jobs = 0;                     // -j N; 0: one worker per processor
  bool quiet = false;                    // --quiet: no progress line
  std::optional<std::string> filesFrom;  // --files-from FILE; "-" is standard input
  bool nullSeparated = false;            // -0, --null: the list's names end with NUL bytes
  std::vector<std::string> excludes;     // --exclude GLOB, repeatable
  bool dryRun = false;                   // --dry-run: tell what would be written, write nothing
  bool summary = false;                  // --summary: one line of totals at the end
};

struct ParseOutcome {
  std::optional<CliRequest> request;  // set when a subcommand should run
  int exitStatus = 0;                 // otherwise the status to exit with
};

// `args` excludes the program name. Help and version text go to `out`, a
// parse error's one-line message to `err`.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                              std::ostream& err);

}  // namespace cfgcodec
