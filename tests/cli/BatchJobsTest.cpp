// The batch plan's compact list of files, in-process: every file reads back
// as it was added (its name, where its relative path starts, its walked
// folder, whether it is a link, its output), whatever the order of folders
// and however many names it holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BatchJobs.h"
#include "cfgcodec/platform/Paths.h"

using namespace cfgcodec;

namespace {

struct Added {
  std::string input;
  std::uint32_t relAt;
  std::uint32_t root;
  bool link;
};

// A walk's files and a subfolder's between them, named files with and
// without a folder, a folder part longer than the relative path's start, and
// files of one folder part under two walked folders, and a relative path
// that starts inside the name.
const std::vector<Added> kAdded = {
    {"tree/a.ini", 5, 0, false},      {"tree/sub/b.ini", 5, 0, false}, {"tree/c.ini", 5, 0, true},
    {"x/y.ini", 2, kOwnKey, false},   {"z.ini", 0, kOwnKey, false},    {"d/e.ini", 0, 1, false},
    {"d/f.ini", 0, 1, true},          {"d/f.ini", 0, 2, false},        {"tree/sub/b.ini", 9, kOwnKey, false},
    {"ab/cd.ini", 5, kOwnKey, false},
};

void ExpectSame(const JobList& jobs, const std::vector<Added>& added, const std::optional<std::string>& dir) {
  ASSERT_EQ(jobs.size(), added.size());
  for (std::size_t i = 0; i < added.size(); ++i) {
    const Job job = jobs[i];
    EXPECT_EQ(job.input, added[i].input) << i;
    EXPECT_EQ(job.relAt, added[i].relAt) << i;
    EXPECT_EQ(job.root, added[i].root) << i;
    EXPECT_EQ(job.link, added[i].link) << i;
    const std::string rel = added[i].input.substr(added[i].relAt);
    EXPECT_EQ(job.output, dir ? *dir + platform::PathSeparator() + rel : added[i].input) << i;
  }
}

TEST(BatchJobs, EachFileReadsBackAsAdded) {
  for (const std::optional<std::string>& dir : {std::optional<std::string>(), std::optional<std::string>("out")}) {
    JobList jobs(dir);
    for (const Added& file : kAdded) jobs.Add(file.input, file.relAt, file.root, file.link);
    ExpectSame(jobs, kAdded, dir);
  }
}

TEST(BatchJobs, NamesPastManyBlocksStayWhole) {
  std::vector<Added> added;
  for (int i = 0; i < 3000; ++i)
    added.push_back({"in/" + std::to_string(i) + std::string(1000, static_cast<char>('a' + i % 26)), 3, 0, false});
  added.push_back({"in/" + std::string(std::size_t{3} << 20, 'L'), 3, 0, false});
  added.push_back({"in/after", 3, 0, false});
  JobList jobs(std::nullopt);
  for (const Added& file : added) jobs.Add(file.input, file.relAt, file.root, file.link);
  ExpectSame(jobs, added, std::nullopt);
}

}  // namespace
