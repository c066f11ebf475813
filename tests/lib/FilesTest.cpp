// Named files through the C API: the file layer's replacement and statuses,
// and the library's own refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "LibCases.h"

using namespace lib_test;

namespace {

TEST(LibFiles, RoundTripsAndChecks) {
  TempDir dir;
  const Bytes plain = ToBytes("[Net]\nTimeout=30\n");
  WriteBytes(dir.file("plain.ini"), plain);
  // Starts at -1 so that the 0 expected below proves the call has set it.
  int error = -1;
  ASSERT_EQ(cfgcodec_encode_file(dir.file("plain.ini").c_str(), dir.file("enc.ini").c_str(), kKey, 0, &error),
            CFGCODEC_OK);
  EXPECT_EQ(error, 0);
  // The file holds exactly what the buffer functions give, with nothing added for files.
  EXPECT_EQ(ReadBytes(dir.file("enc.ini")), EncodedByLibrary(plain));
  EXPECT_EQ(cfgcodec_check_file(dir.file("enc.ini").c_str(), 0, &error), CFGCODEC_OK);
  // Also shows that the error pointer may be null and that decoding to a file accepts the flag to
  // skip syncing.
  ASSERT_EQ(cfgcodec_decode_file(dir.file("enc.ini").c_str(), dir.file("back.ini").c_str(), kKey, CFGCODEC_NO_SYNC,
                                 nullptr),
            CFGCODEC_OK);
  EXPECT_EQ(ReadBytes(dir.file("back.ini")), plain);
  // The full listing shows that no temporary file is left beside the outputs.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"back.ini", "enc.ini", "plain.ini"}));
}

// A failed call leaves the output as it was and says why.
TEST(LibFiles, FailuresLeaveTheOutputAsItWas) {
  TempDir dir;
  const Bytes old = ToBytes("old output\n");
  WriteBytes(dir.file("out.ini"), old);
  Bytes corrupt = EncodedByLibrary(ToBytes("[A]\nk=v\n"));
  // The last byte belongs to the payload, so the header still reads as sound and the checksum has
  // to catch the change.
  corrupt.back() ^= 0x10;
  WriteBytes(dir.file("corrupt.ini"), corrupt);
  WriteBytes(dir.file("plain.ini"), ToBytes("[A]\n"));
  struct Case {
    const char* name;
    cfgcodec_status got;
    cfgcodec_status expected;
    bool systemError;
  };
  // Each starts at a value its call must change: a missing file has to give a system error other
  // than 0, while refusing the contents of a file that was read has to set 0.
  int missingError = 0, corruptError = -1, plainError = -1;
  // The calls run while the array is filled, and those that name an output all name out.ini. One
  // comparison with the old bytes at the end therefore covers them all.
  const Case cases[] = {
      {"decode of a corrupt file",
       cfgcodec_decode_file(dir.file("corrupt.ini").c_str(), dir.file("out.ini").c_str(), kKey, 0, &corruptError),
       CFGCODEC_CHECKSUM_MISMATCH, false},
      {"decode of a plain file",
       cfgcodec_decode_file(dir.file("plain.ini").c_str(), dir.file("out.ini").c_str(), kKey, 0, &plainError),
       CFGCODEC_NOT_ENCODED, false},
      {"encode of a missing file",
       cfgcodec_encode_file(dir.file("missing.ini").c_str(), dir.file("out.ini").c_str(), kKey, 0, &missingError),
       CFGCODEC_INPUT_UNREADABLE, true},
      {"no output named", cfgcodec_encode_file(dir.file("plain.ini").c_str(), nullptr, kKey, 0, nullptr),
       CFGCODEC_INVALID_ARGUMENT, false},
      {"unknown flags",
       cfgcodec_encode_file(dir.file("plain.ini").c_str(), dir.file("out.ini").c_str(), kKey, 2u, nullptr),
       CFGCODEC_UNKNOWN_FLAGS, false},
      {"check of nothing named", cfgcodec_check_file(nullptr, 0, nullptr), CFGCODEC_INVALID_ARGUMENT, false},
      {"check with unknown flags", cfgcodec_check_file(dir.file("corrupt.ini").c_str(), CFGCODEC_NO_SYNC, nullptr),
       CFGCODEC_UNKNOWN_FLAGS, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  EXPECT_NE(missingError, 0);
  EXPECT_EQ(corruptError, 0);
  EXPECT_EQ(plainError, 0);
  EXPECT_EQ(cfgcodec_check_file(dir.file("corrupt.ini").c_str(), 0, nullptr), CFGCODEC_CHECKSUM_MISMATCH);
  EXPECT_EQ(ReadBytes(dir.file("out.ini")), old);
  // Neither missing.ini nor a half-written temporary file may appear after the failures.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"corrupt.ini", "out.ini", "plain.ini"}));
}

}  // namespace
