// The fixture of the accessor tests: input files in one scratch folder, the
// process working in another, where the decoded copies are expected.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/accessor/IniAccess.h"

namespace cfgcodec_test {

inline const Bytes kPlainIni = ToBytes("[Board]\r\nName=X1\r\nFan=auto\r\n");

// Input files live in one folder; the process works in another, where the
// decoded copies are expected.
class IniAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
  }
  void TearDown() override { std::filesystem::current_path(previous); }

  std::string Encoded(const std::string& path, const Bytes& plain = kPlainIni) {
    const std::string source = inputs.file("source.plain");
    WriteBytes(source, plain);
    EXPECT_TRUE(EncodeConfigFile(source.c_str(), path.c_str()));
    std::filesystem::remove(source);
    return path;
  }

  std::string WorkFile(const std::string& name) const { return (std::filesystem::current_path() / name).string(); }

  TempDir inputs;
  TempDir work;
  std::filesystem::path previous;
};

}  // namespace cfgcodec_test
