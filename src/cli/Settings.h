// The get and set subcommands: one setting of an INI file, encoded or plain,
// read or changed as the file streams through, in memory that does not grow
// with the file (see cfgcodec/ini/IniText.h for the rules).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cfgcodec/cli/RunCli.h"
#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

// Without a section: the section names, one a line; with a section but no
// key: its key names; with both: the value. A missing section or key prints
// nothing on `streams.out` and gives status 1. `path` is settled ("-" reads
// `streams.dataIn`).
int RunGet(const std::string& path, const std::optional<std::string>& section,
           const std::optional<std::string>& key, std::uint32_t scrambleKey, const CliStreams& streams);

struct SetRequest {
  std::string path;
  std::string section;
  std::string key;
  std::string value;
  std::uint32_t scrambleKey = 0;
  Durability durability = Durability::Durable;
};

// Sets the value and writes the file back in its form, safely, through a
// temporary file; a file the change leaves as it was is not written. A value
// or name that would change the file's structure is a usage error (status 2),
// refused before the file is read. Running out of memory is a failure
// (status 1) that leaves the file as it was, as for get.
int RunSet(const SetRequest& request, std::ostream& err);

}  // namespace cfgcodec
