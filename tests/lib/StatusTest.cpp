// The statuses keep their numbers and say the command line's reasons; the
// version and the keys.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "LibCases.h"
#include "cfgcodec/format/Format.h"

using namespace lib_test;

namespace {

// Every status by number: what a caller compiled against an older header
// still means by it.
TEST(LibStatus, EachStatusKeepsItsNumberAndHasItsText) {
  // The numbers are written out here, so a status inserted in the middle of the enum fails the
  // test, although code built from the new header would still compile.
  struct Case {
    cfgcodec_status status;
    int number;
  } const cases[] = {
      {CFGCODEC_OK, 0}, {CFGCODEC_INPUT_UNREADABLE, 1}, {CFGCODEC_NOT_ENCODED, 2},
      {CFGCODEC_HEADER_TRUNCATED, 3}, {CFGCODEC_CHECKSUM_MISMATCH, 4}, {CFGCODEC_OUTPUT_NOT_WRITABLE, 5},
      {CFGCODEC_WRITE_FAILED, 6}, {CFGCODEC_INPUT_CHANGED, 7}, {CFGCODEC_INPUT_NOT_REGULAR, 8},
      {CFGCODEC_KEY_INVALID, 9}, {CFGCODEC_OUTPUT_NOT_REGULAR, 10}, {CFGCODEC_INPUT_SIZE_UNKNOWN, 11},
      {CFGCODEC_SPOOL_FAILED, 12}, {CFGCODEC_OUTPUT_LINK_DANGLING, 13}, {CFGCODEC_OUTPUT_LINK_FOREIGN, 14},
      {CFGCODEC_OUTPUT_LINK_MAGIC, 15}, {CFGCODEC_INPUT_THROUGH_LINK, 16}, {CFGCODEC_OUTPUT_CHANGED, 17},
      {CFGCODEC_INPUT_DEVICE_NAME, 18}, {CFGCODEC_OUTPUT_DEVICE_NAME, 19}, {CFGCODEC_BUFFER_TOO_SMALL, 20},
      {CFGCODEC_INVALID_ARGUMENT, 21}, {CFGCODEC_BUFFERS_OVERLAP, 22}, {CFGCODEC_UNKNOWN_FLAGS, 23},
      {CFGCODEC_TOO_LARGE, 24}, {CFGCODEC_OUT_OF_MEMORY, 25}, {CFGCODEC_NOT_FOUND, 26},
      {CFGCODEC_INI_SET_REFUSED, 27}, {CFGCODEC_STOPPED, 28}, {CFGCODEC_PIECES_FINISHED, 29},
      {CFGCODEC_INTERNAL_ERROR, 30},
  };
  // Collects the distinct texts: the 31 rows must leave 30, as one pair shares its words.
  std::set<std::string> texts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(static_cast<int>(c.status), c.number);
    const std::string text = cfgcodec_strerror(c.status);
    // The codec's statuses say what the command line says for them.
    if (c.number <= static_cast<int>(cfgcodec::CodecStatus::OutputDeviceName)) {
      // The cast works because both enums use the same numbers up to OutputDeviceName; the
      // statuses after it are not compared with the codec's texts.
      EXPECT_EQ(text, cfgcodec::DescribeStatus(static_cast<cfgcodec::CodecStatus>(c.number)));
    }
    // Catches a status that was added to the enum but was given no text.
    EXPECT_NE(text, "unknown status");
    texts.insert(text);
  }
  // Windows' two device-name statuses share their words; every other differs.
  EXPECT_EQ(texts.size(), std::size(cases) - 1);
  // 31 is the first number past the last status, so a new status must move this line as well as
  // add its row above.
  EXPECT_STREQ(cfgcodec_strerror(static_cast<cfgcodec_status>(31)), "unknown status");
  EXPECT_STREQ(cfgcodec_strerror(CFGCODEC_CHECKSUM_MISMATCH), "checksum mismatch");
}

TEST(LibStatus, VersionIsTheHeadersAndTheProjects) {
  // The function answers for the library that was linked and the macro for the header that was
  // compiled in; they differ when the two come from different builds.
  EXPECT_STREQ(cfgcodec_version(), CFGCODEC_VERSION_STRING);
  EXPECT_EQ(cfgcodec_version_number(), CFGCODEC_VERSION_NUMBER);
  // Written out apart from the macro, so a change of version has to be made here as well.
  EXPECT_EQ(cfgcodec_version_number(), 10100L);
}

TEST(LibKeys, ParseTakesTheKeySyntaxAlone) {
  // The "0x" is optional and either case will do, in the prefix and in the digits. Nine digits are
  // refused since 0x123456789 does not fit in 32 bits, and so are a prefix without digits, a
  // leading space and a NUL counted in the length.
  struct Case {
    std::string text;
    cfgcodec_status status;
    std::uint32_t key;
  } const cases[] = {
      {"0x5A3CC3A5", CFGCODEC_OK, 0x5A3CC3A5u}, {"ff", CFGCODEC_OK, 0xFFu}, {"0XAbCdEf01", CFGCODEC_OK, 0xABCDEF01u},
      {"", CFGCODEC_KEY_INVALID, 0}, {"0x", CFGCODEC_KEY_INVALID, 0}, {"123456789", CFGCODEC_KEY_INVALID, 0},
      {"zz", CFGCODEC_KEY_INVALID, 0}, {" 12", CFGCODEC_KEY_INVALID, 0}, {std::string("12\0", 3), CFGCODEC_KEY_INVALID, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No valid row gives 7, so finding it afterwards shows that a refused text left the caller's
    // key alone.
    std::uint32_t key = 7;
    EXPECT_EQ(cfgcodec_key_parse(c.text.data(), c.text.size(), &key), c.status);
    EXPECT_EQ(key, c.status == CFGCODEC_OK ? c.key : 7u);
  }
  std::uint32_t key = 0;
  EXPECT_EQ(cfgcodec_key_parse(nullptr, 2, &key), CFGCODEC_INVALID_ARGUMENT);
  EXPECT_EQ(cfgcodec_key_parse("12", 2, nullptr), CFGCODEC_INVALID_ARGUMENT);
  // The C API must hand out the same key as the C++ code, or files encoded through one could not
  // be decoded through the other by default.
  EXPECT_EQ(cfgcodec_builtin_key(), cfgcodec::BuiltInScrambleKey());
}

}  // namespace
