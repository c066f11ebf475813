// What CLI11 would read each word as, as far as values go: long options with
// or without "=VALUE", clusters of short ones (-rj4), "--" and operands.
#include "OptionValues.h"

namespace cfgcodec {

namespace {

bool TakesValue(const CLI::Option& option) { return option.get_items_expected_max() > 0; }

// A word CLI11 reads as an option of `subcommand` whatever stands before it:
// any long form, "--" itself, or one of its short options on its own. A word
// such as "-encoded" names no option and stays a value.
bool LooksLikeOption(const CLI::App& subcommand, const std::string& word) {
  return word.starts_with("--") ||
         (word.size() == 2 && word[0] == '-' && subcommand.get_option_no_throw(word) != nullptr);
}

// The way to give `value` to `option` that no word can be mistaken for.
std::string JoinedForm(const CLI::Option& option, const std::string& given, const std::string& value) {
  const std::vector<std::string>& longNames = option.get_lnames();
  return (longNames.empty() ? given : "--" + longNames.front()) + "=" + value;
}

// The word after `given` (at `next`) as its value.
std::optional<std::string> SeparateValueProblem(const CLI::App& subcommand, const CLI::Option& option,
                                                const std::string& given, const std::vector<std::string>& words,
                                                std::size_t next) {
  if (next >= words.size()) return given + ": needs a value";
  const std::string& value = words[next];
  if (value.empty()) return given + ": the value is empty";
  if (LooksLikeOption(subcommand, value))
    return given + ": needs a value, and " + value + " is an option; write " + JoinedForm(option, given, value) +
           " to give it as the value";
  return std::nullopt;
}

// How many words a long option takes from `at` on (1, or 2 with a separate
// value); a problem with its value in `problem`.
std::size_t LongOption(const CLI::App& subcommand, const std::vector<std::string>& words, std::size_t at,
                       std::optional<std::string>& problem) {
  const std::string& word = words[at];
  const std::size_t equals = word.find('=');
  const std::string name = word.substr(0, equals);
  const CLI::Option* option = subcommand.get_option_no_throw(name);
  if (option == nullptr || !TakesValue(*option)) return 1;  // a flag, or unknown: CLI11 tells
  if (equals != std::string::npos) {
    if (equals + 1 == word.size()) problem = name + ": the value is empty";
    return 1;
  }
  problem = SeparateValueProblem(subcommand, *option, name, words, at + 1);
  return 2;
}

// The same for a cluster of short options: the first of them that takes a
// value takes the rest of the word, or else the next word.
std::size_t ShortOptions(const CLI::App& subcommand, const std::vector<std::string>& words, std::size_t at,
                         std::optional<std::string>& problem) {
  const std::string& word = words[at];
  for (std::size_t letter = 1; letter < word.size(); ++letter) {
    const std::string name{'-', word[letter]};
    const CLI::Option* option = subcommand.get_option_no_throw(name);
    if (option == nullptr) return 1;  // CLI11 tells
    if (!TakesValue(*option)) continue;
    if (letter + 1 < word.size()) return 1;  // -j4: the value is joined
    problem = SeparateValueProblem(subcommand, *option, name, words, at + 1);
    return 2;
  }
  return 1;
}

}  // namespace

OptionWords CheckOptionValues(const CLI::App& subcommand, const std::vector<std::string>& words,
                              bool operandsEndOptions) {
  OptionWords checked;
  std::optional<std::size_t> firstOperand;
  std::size_t at = 0;
  while (at < words.size() && !checked.problem) {
    const std::string& word = words[at];
    if (word == "--") {
      checked.separated = !firstOperand;
      checked.firstOperand = firstOperand.value_or(at + 1);
      return checked;
    }
    if (word.starts_with("--")) {
      at += LongOption(subcommand, words, at, checked.problem);
    } else if (word.size() > 1 && word[0] == '-') {
      at += ShortOptions(subcommand, words, at, checked.problem);
    } else {
      if (!firstOperand) firstOperand = at;
      if (operandsEndOptions) break;
      ++at;
    }
  }
  checked.firstOperand = firstOperand.value_or(words.size());
  return checked;
}

}  // namespace cfgcodec
