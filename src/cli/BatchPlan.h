// A batch's plan: the files to do (with -r, those of the folders walked), each
// with its output, and the refusal, before anything is written, of an output
// folder inside a walked tree and of outputs two files would fight over.
// Nothing below a walked folder is followed: root walks folders that other
// users can write, and a link one of them put there could make it read, or
// rewrite, any file. Links met in the walk are skipped (or, with
// --follow-links, links to files read), and the walked folders are held open
// so that each file can be opened from its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Batch.h"
#include "BatchJobs.h"
#include "BatchReporter.h"
#include "ExcludeGlob.h"
#include "cfgcodec/file/Operations.h"

namespace cfgcodec {

class Collector {
 public:
  Collector(const BatchRequest& request, Reporter& reporter);

  // False on a usage error (already reported).
  bool Collect();
  // Only the walk: the inputs, with no outputs to weigh (check reads and
  // writes nothing, so a file named twice is checked twice).
  void CollectInputs();
  // The walk and the --files-from names, again with no outputs.
  void CollectInputsAndListed() {
    CollectInputs();
    CollectListed();
  }

  const JobList& jobs() const { return jobs_; }
  // The walked folders, held open for the files found in them (Job::root).
  const std::vector<WalkedFolder>& roots() const { return roots_; }
  std::string refusal() const { return usage_.str(); }
  // Opens a job's input: a file named by its name, a file found in a walked
  // folder from that folder, through no link but, with `followLinks`, one
  // standing for the file itself.
  CodecResult OpenInput(const Job& job, bool followLinks, OpenedInput& input) const;

 private:
  void Add(const std::string& input, const std::string& relative, std::uint32_t root, bool link = false);
  std::string InputKey(const Job& job) const;
  std::string OutputKey(const Job& job) const;
  void Walk(const std::string& folder, const std::string& relative, std::uint32_t root);
  bool RefuseOutputInside(const std::string& walked);
  void CollectListed();
  void AddListed(const std::string& name);
  void AddFound(const std::string& path, const std::string& relative, std::filesystem::file_type type,
                std::uint32_t root);
  std::uint32_t WorkingFolderRoot();
  bool CheckOutputs();
  bool ReportClashes(const std::vector<std::uint64_t>& clashing);

  const BatchRequest& request_;
  Reporter& reporter_;
  std::string dirKey_;
  std::vector<WalkedFolder> roots_;
  std::vector<std::string> rootKeys_;  // of the walked folders
  JobList jobs_;
  std::ostringstream usage_;
  ExcludeList excludes_;
  std::uint32_t workingRoot_ = kOwnKey;  // the working folder, once a listed name needs it
};

}  // namespace cfgcodec
