// INI text through the C API: bytes with lengths (NUL is a character), the
// lists by callback, and a refused set with its reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibCases.h"

using namespace lib_test;

namespace {

// Runs the INI calls of the C API over one fixed text and checks the statuses, bytes and lengths
// they give back. Get wraps the lookup and releases its value, while the set and unset tests
// compare the whole returned text with an edited copy of kText, so a change anywhere else shows.
// The list calls hand names to Collect or StopAtFirst, which append them to the vector passed as
// context. A text or reason that comes back through an out pointer belongs to the caller and is
// released with cfgcodec_free.
constexpr char kRawText[] = "[Net]\r\nTimeout = 30\r\nNa\0me=\"x\0y\"\r\n[Log]\r\nLevel=info\r\n";
// The size is given because a plain conversion from char* would end at the first NUL inside the
// text; the 1 taken off is the literal's own closing NUL.
const std::string kText(kRawText, sizeof kRawText - 1);

// Returning 0 asks for the next name. The name is copied by its length, so "Na\0me" stays five
// bytes.
int Collect(void* context, const char* name, size_t size) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(name, size);
  return 0;
}

// Keeps the first name, then ends the listing with a nonzero return, which the list call reports
// as CFGCODEC_STOPPED.
int StopAtFirst(void* context, const char* name, size_t size) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(name, size);
  return 1;
}

// A null value becomes "(none)", so a key that is missing can be told from one whose value is
// empty. The status is checked with EXPECT, so the text is still compared after a wrong status.
std::string Get(const std::string& text, const std::string& section, const std::string& key,
                cfgcodec_status expected = CFGCODEC_OK) {
  SCOPED_TRACE(section + "/" + key);
  char* value = nullptr;
  size_t size = 0;
  EXPECT_EQ(cfgcodec_ini_get(text.data(), text.size(), section.data(), section.size(), key.data(), key.size(), 0,
                             &value, &size),
            expected);
  if (value == nullptr) return "(none)";
  std::string got(value, size);
  // A NUL follows the value but is not counted in size: for "30" the size is 2 and value[2] is the
  // NUL.
  EXPECT_EQ(value[size], '\0');
  cfgcodec_free(value);
  return got;
}

TEST(LibIni, GetReadsBytesWithNulsAndFindsWithoutCase) {
  EXPECT_EQ(Get(kText, "net", "TIMEOUT"), "30");
  // The quotes around the value are taken off, and the NUL between them counts as one of its three
  // bytes.
  EXPECT_EQ(Get(kText, "Net", std::string("Na\0me", 5)), std::string("x\0y", 3));
  EXPECT_EQ(Get(kText, "Net", "Na", CFGCODEC_NOT_FOUND), "(none)");  // not the key cut at its NUL
  // Level exists, but under [Log]: a lookup must stop where its own section ends.
  EXPECT_EQ(Get(kText, "Net", "Level", CFGCODEC_NOT_FOUND), "(none)");
  EXPECT_EQ(Get(kText, "Nowhere", "Level", CFGCODEC_NOT_FOUND), "(none)");
}

TEST(LibIni, SetAndUnsetKeepEveryOtherByte) {
  char* out = nullptr;
  size_t size = 0;
  ASSERT_EQ(cfgcodec_ini_set(kText.data(), kText.size(), "Log", 3, "Level", 5, "debug", 5, 0, &out, &size, nullptr),
            CFGCODEC_OK);
  std::string changed(out, size);
  cfgcodec_free(out);
  std::string expected = kText;
  // "info" occurs once in the text, so this replaces the value alone; the spaces, quotes, NULs and
  // line ends around it must come back as they were.
  expected.replace(expected.find("info"), 4, "debug");
  EXPECT_EQ(changed, expected);

  // An added key ends its line as the text does.
  ASSERT_EQ(cfgcodec_ini_set("", 0, "A", 1, "k", 1, "v", 1, CFGCODEC_INI_CRLF, &out, &size, nullptr), CFGCODEC_OK);
  // An empty text has no section and no line end to follow, so the header is written too and both
  // lines end as the flag says.
  EXPECT_EQ(Text(out, size), "[A]\r\nk=v\r\n");
  cfgcodec_free(out);

  ASSERT_EQ(cfgcodec_ini_unset(kText.data(), kText.size(), "net", 3, "timeout", 7, 0, &out, &size), CFGCODEC_OK);
  // "[Net]" and its CRLF take bytes 0 to 6, and "Timeout = 30" with its CRLF the next 14, so the
  // key's whole line goes, line end included.
  EXPECT_EQ(Text(out, size), std::string(kText).erase(7, 14));
  cfgcodec_free(out);
  // A null key of length 0 removes the whole section, its header line included.
  ASSERT_EQ(cfgcodec_ini_unset(kText.data(), kText.size(), "Net", 3, nullptr, 0, 0, &out, &size), CFGCODEC_OK);
  EXPECT_EQ(Text(out, size), "[Log]\r\nLevel=info\r\n");
  cfgcodec_free(out);
  // The pointer still holds the address just freed; without the reset the null check below would
  // tell nothing about the failed call.
  out = nullptr;
  EXPECT_EQ(cfgcodec_ini_unset(kText.data(), kText.size(), "Net", 3, "gone", 4, 0, &out, &size), CFGCODEC_NOT_FOUND);
  EXPECT_EQ(out, nullptr);
}

TEST(LibIni, RefusedSetGivesItsReasonAndNoText) {
  // One case for each way a set would break the text's structure: "=" in a key, a line break in a
  // value, "]" in a section name, and a key of nothing but spaces.
  struct Case {
    std::string section, key, value;
  } const cases[] = {{"A", "k=j", "v"}, {"A", "k", "two\nlines"}, {"A]", "k", "v"}, {"A", "  ", "v"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section + "/" + c.key);
    char* out = nullptr;
    char* reason = nullptr;
    size_t size = 0;
    EXPECT_EQ(cfgcodec_ini_set(kText.data(), kText.size(), c.section.data(), c.section.size(), c.key.data(),
                               c.key.size(), c.value.data(), c.value.size(), 0, &out, &size, &reason),
              CFGCODEC_INI_SET_REFUSED);
    EXPECT_EQ(out, nullptr);
    ASSERT_NE(reason, nullptr);
    // Only the length is checked, so the reason's wording is free to change.
    EXPECT_GT(std::string(reason).size(), 5u);
    cfgcodec_free(reason);
  }
}

TEST(LibIni, ListsComeInOrderAndStopWhenAsked) {
  std::vector<std::string> names;
  ASSERT_EQ(cfgcodec_ini_sections(kText.data(), kText.size(), 0, Collect, &names), CFGCODEC_OK);
  EXPECT_EQ(names, (std::vector<std::string>{"Net", "Log"}));
  names.clear();
  ASSERT_EQ(cfgcodec_ini_keys(kText.data(), kText.size(), "NET", 3, 0, Collect, &names), CFGCODEC_OK);
  EXPECT_EQ(names, (std::vector<std::string>{"Timeout", std::string("Na\0me", 5)}));
  names.clear();
  // The name on which the callback asked to stop has already been taken, hence one name and not
  // none.
  EXPECT_EQ(cfgcodec_ini_keys(kText.data(), kText.size(), "Net", 3, 0, StopAtFirst, &names), CFGCODEC_STOPPED);
  EXPECT_EQ(names.size(), 1u);
  EXPECT_EQ(cfgcodec_ini_keys(kText.data(), kText.size(), "None", 4, 0, Collect, &names), CFGCODEC_NOT_FOUND);
}

TEST(LibIni, BadArgumentsAreRefused) {
  char* out = nullptr;
  size_t size = 0;
  std::vector<std::string> names;
  // A null pointer is refused here because its length is not 0.
  EXPECT_EQ(cfgcodec_ini_get(nullptr, 3, "A", 1, "k", 1, 0, &out, &size), CFGCODEC_INVALID_ARGUMENT);
  EXPECT_EQ(cfgcodec_ini_get("x", 1, "A", 1, "k", 1, 0, nullptr, &size), CFGCODEC_INVALID_ARGUMENT);
  EXPECT_EQ(cfgcodec_ini_get("x", 1, "A", 1, "k", 1, 8u, &out, &size), CFGCODEC_UNKNOWN_FLAGS);
  // The text is one byte long, so the huge length has to be refused before it is used to read.
  EXPECT_EQ(cfgcodec_ini_get("x", SIZE_MAX, "A", 1, "k", 1, 0, &out, &size), CFGCODEC_TOO_LARGE);
  EXPECT_EQ(cfgcodec_ini_set("x", 1, "A", 1, "k", 1, nullptr, 1, 0, &out, &size, nullptr), CFGCODEC_INVALID_ARGUMENT);
  EXPECT_EQ(cfgcodec_ini_set("x", 1, "A", 1, "k", 1, "v", 1, 2u, &out, &size, nullptr), CFGCODEC_UNKNOWN_FLAGS);
  // The null section with length 1 is at fault here; the null key of length 0 is a valid request
  // to remove a section.
  EXPECT_EQ(cfgcodec_ini_unset("x", 1, nullptr, 1, nullptr, 0, 0, &out, &size), CFGCODEC_INVALID_ARGUMENT);
  EXPECT_EQ(cfgcodec_ini_sections("x", 1, 0, nullptr, &names), CFGCODEC_INVALID_ARGUMENT);
  EXPECT_EQ(cfgcodec_ini_keys("x", 1, "A", SIZE_MAX, 0, Collect, &names), CFGCODEC_TOO_LARGE);
  // Both started empty and are shared by the calls above, so one refused call that wrote a result
  // or ran the callback would show here.
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(names.empty());
}

}  // namespace
