// check's GitHub and JUnit writers in-process, on every system: the exact
// escaping of names and reasons that their readers undo. (check-formats.py
// reads the program's output back with the readers' own rules on POSIX.)
#include <gtest/gtest.h>

#include "CheckReports.h"

using namespace cfgcodec;

namespace {

CheckOutcome Plain() { return {CheckVerdict::NotEncoded, std::nullopt, std::nullopt}; }

TEST(CheckReports, GithubEscapesMessagesAndPropertiesAsTheRunnerReadsThem) {
  EXPECT_EQ(GithubCheckLine("100%:a,b\r\nc.cfg", Plain()),
            "::error file=100%25%3Aa%2Cb%0D%0Ac.cfg,title=cfgcodec check::100%25:a,b%0D%0Ac.cfg: not encoded");
  EXPECT_EQ(GithubCheckLine("bad\xFF.cfg", Plain()),
            "::error file=bad\xEF\xBF\xBD.cfg,title=cfgcodec check::bad\xEF\xBF\xBD.cfg: not encoded");
  EXPECT_EQ(GithubCheckLine("-", Plain()), "::error title=cfgcodec check::standard input: not encoded");
  EXPECT_EQ(GithubCheckLine("good.cfg", {CheckVerdict::ChecksumOk, std::nullopt, std::nullopt}), "");
}

TEST(CheckReports, JunitEscapesForXmlAndCountsFailuresAndErrors) {
  CheckOutcome unreadable;
  unreadable.failure = CliFailure{"x", "cannot read the input"};
  CheckOutcome conflict{CheckVerdict::ChecksumOk, std::nullopt, std::nullopt};
  conflict.conflict = true;
  const std::string report = JunitReport({{"a<b&\"c'\n\x01\xFF.cfg", Plain()},
                                          {"gone.cfg", unreadable},
                                          {"merged.cfg", conflict},
                                          {"good.cfg", {CheckVerdict::ChecksumOk, std::nullopt, std::nullopt}}});
  EXPECT_EQ(report,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n"
            "  <testsuite name=\"cfgcodec check\" tests=\"4\" failures=\"2\" errors=\"1\">\n"
            "    <testcase classname=\"cfgcodec.check\" name=\"a&lt;b&amp;&quot;c&apos;&#10;\\x01\xEF\xBF\xBD.cfg\">\n"
            "      <failure message=\"not encoded\">not encoded</failure>\n    </testcase>\n"
            "    <testcase classname=\"cfgcodec.check\" name=\"gone.cfg\">\n"
            "      <error message=\"cannot read the input\">cannot read the input</error>\n    </testcase>\n"
            "    <testcase classname=\"cfgcodec.check\" name=\"merged.cfg\">\n"
            "      <failure message=\"encoded, checksum ok, unresolved merge conflict\">encoded, checksum ok, "
            "unresolved merge conflict</failure>\n    </testcase>\n"
            "    <testcase classname=\"cfgcodec.check\" name=\"good.cfg\"/>\n"
            "  </testsuite>\n</testsuites>\n");
}

}  // namespace
