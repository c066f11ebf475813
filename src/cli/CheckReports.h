// check's verdicts in the forms CI systems read: GitHub Actions' workflow
// commands, one "::error" line per file that fails, and a JUnit XML report
// (GitLab, Jenkins), one test case per file. Both are written by hand: all
// there is to them is escaping, done here as each reader expects.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Check.h"

namespace cfgcodec {

// What a line or a test case says about a file: its verdict, or why it
// could not be read.
std::string OutcomeText(const CheckOutcome& outcome);

// "::error file=PATH,title=cfgcodec check::PATH: VERDICT" for a file that is
// not sound, empty for one that is. The runner takes '%', CR and LF escaped
// as %25, %0D and %0A in a message, and ':' and ',' as %3A and %2C in a
// property too; bytes that are not UTF-8 show as U+FFFD.
std::string GithubCheckLine(const std::string& path, const CheckOutcome& outcome);

struct JunitCase {
  std::string path;
  CheckOutcome outcome;
};

// The whole report, one <testcase> per file, failures (unsound files) and
// errors (unreadable ones) counted in its <testsuite>. Text is escaped for
// XML 1.0: the five markup characters as entities, tab, CR and LF in
// attributes as character references, other control characters (which XML
// cannot hold) as \xHH, and bytes that are not UTF-8 as U+FFFD.
std::string JunitReport(const std::vector<JunitCase>& cases);

}  // namespace cfgcodec
