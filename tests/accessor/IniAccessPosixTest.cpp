// Accessor cases that need POSIX: a link or a world-writable file planted at
// the decoded copy's name, and the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "IniFixture.h"

using namespace cfgcodec_test;

namespace fs = std::filesystem;

namespace {

// The copy holds plain text: whatever stood at its name (a link, a file
// planted world-readable) is replaced, never followed or reused, and the copy
// is its owner's alone whatever the umask.
struct PlantedCase {
  const char* name;
  void (*plant)(const std::string& copy, const std::string& victim);
};

const PlantedCase kPlantedCases[] = {
    {"link", [](const std::string& copy, const std::string& victim) { fs::create_symlink(victim, copy); }},
    {"world_writable_file",
     [](const std::string& copy, const std::string&) {
       WriteBytes(copy, ToBytes("planted"));
       fs::permissions(copy, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                 ~fs::perms::others_exec);
     }},
};

class PlantedAtTheCopyName : public IniAccessTest, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedAtTheCopyName, IsReplacedAndTheCopyIsOwnerOnly) {
  const std::string path = Encoded(inputs.file("cfg.ini"));
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  const std::string victim = inputs.file("victim");
  WriteBytes(victim, ToBytes("untouched"));
  GetParam().plant(WorkFile("cfg.ini.IAE"), victim);
  const mode_t oldMask = ::umask(0);
  IniAccessorEx accessor(path.c_str());
  ::umask(oldMask);
  ASSERT_TRUE(accessor.IsOpen());
  EXPECT_FALSE(fs::is_symlink(WorkFile("cfg.ini.IAE")));
  EXPECT_EQ(ReadBytes(WorkFile("cfg.ini.IAE")), kPlainIni);
  EXPECT_EQ(fs::status(WorkFile("cfg.ini.IAE")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadBytes(victim), ToBytes("untouched"));
  accessor.Close();
  EXPECT_FALSE(fs::exists(WorkFile("cfg.ini.IAE")));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedAtTheCopyName, ::testing::ValuesIn(kPlantedCases),
                         [](const ::testing::TestParamInfo<PlantedCase>& c) { return std::string(c.param.name); });

}  // namespace
