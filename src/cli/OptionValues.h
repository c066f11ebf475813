// The words after a subcommand's name, looked over before CLI11 reads them.
// CLI11 hands an option that takes a value whatever word comes next, an empty
// one or another option included, and takes "--opt=" with nothing after the
// "=" as "--opt" followed by the next word: "--output-dir '' a.ini b.ini"
// would write over both inputs, and "--beside-suffix= --quiet a.ini" would
// make "--quiet" the suffix. So a value is refused here, naming its option,
// when it is missing or empty, or when it is another option given as a word
// of its own (joined with "=" it is taken as it stands).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace cfgcodec {

struct OptionWords {
  std::optional<std::string> problem;  // the usage error, naming the option
  // The index of the first word that is neither an option nor an option's
  // value, nor "--" (words.size() when there is none), and whether a "--"
  // came before it.
  std::size_t firstOperand = 0;
  bool separated = false;
};

// `words` are the arguments after the name of `subcommand`. With
// `operandsEndOptions` every word from the first operand on is an operand,
// and is not looked at.
OptionWords CheckOptionValues(const CLI::App& subcommand, const std::vector<std::string>& words,
                              bool operandsEndOptions);

}  // namespace cfgcodec
