// diff with a terminal on standard output: the settings and JSON forms are
// what a pipe gets, and --text shows the controls of the texts escaped (a
// backslash doubled), so a carriage return or an escape sequence in a file
// cannot rewrite what the terminal shows.
#include <gtest/gtest.h>

#include "DiffValueCases.h"
#include "ProgramRunner.h"
#include "TempDir.h"

namespace {


RunResult Diff(const std::vector<std::string>& args, bool terminal) {
  std::vector<std::string> all{"diff"};
  all.insert(all.end(), args.begin(), args.end());
  RunOptions options;
  options.stdoutTerminal = terminal;
  return RunCfgcodec(all, options);
}

TEST(CliDiffTerminal, SettingsAndJsonAreAsInAPipe) {
  for (const DiffValueCase& c : DiffValueCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string a = dir.file("a.ini"), b = dir.file("b.ini");
    WriteBytes(a, ToBytes(DiffValueTextA(c)));
    WriteBytes(b, ToBytes(DiffValueTextB(c)));
    for (const auto& args : {std::vector<std::string>{a, b}, std::vector<std::string>{"--json", a, b}}) {
      const RunResult piped = Diff(args, false);
      const RunResult shown = Diff(args, true);
      EXPECT_EQ(shown.status, 1) << shown.err;
      EXPECT_NE(Text(shown.out), "");
      EXPECT_EQ(Text(shown.out), Text(piped.out));
    }
  }
}

TEST(CliDiffTerminal, TextShowsControlsEscaped) {
  struct TextCase {
    const char* name;
    std::string b;       // A is "[S]\n"
    std::string piped;   // B's second line as a pipe gets it
    std::string shown;   // and as the terminal does
  };
  std::vector<TextCase> cases;
  for (const DiffValueCase& c : DiffValueCases())
    if (c.section == "S")
      cases.push_back({c.name, DiffValueTextB(c), c.key + "=" + c.value + "\n",
                       (c.shownTextEntry.empty() ? c.shownEntry : c.shownTextEntry) + "\n"});
  cases.push_back({"a line end CR LF", "[S]\nk=v\r\n", "k=v\r\n", "k=v\\x0D\n"});
  cases.push_back({"a CR that would write over the line", "[S]\nk=fine\rk=evil\n", "k=fine\rk=evil\n",
                   "k=fine\\x0Dk=evil\n"});
  cases.push_back({"no line end", "[S]\nk=v", "k=v\n\\ No newline at end of file\n",
                   "k=v\n\\ No newline at end of file\n"});
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string a = dir.file("a.ini"), b = dir.file("b.ini");
    WriteBytes(a, ToBytes("[S]\n"));
    WriteBytes(b, ToBytes(c.b));
    const std::string head = "--- " + a + "\n+++ " + b + "\n@@ -1 +1,2 @@\n [S]\n+";
    const RunResult piped = Diff({"--text", a, b}, false);
    EXPECT_EQ(piped.status, 1) << piped.err;
    EXPECT_EQ(Text(piped.out), head + c.piped);
    const RunResult shown = Diff({"--text", a, b}, true);
    EXPECT_EQ(shown.status, 1) << shown.err;
    EXPECT_EQ(Text(shown.out), head + c.shown);
  }
}

}  // namespace
