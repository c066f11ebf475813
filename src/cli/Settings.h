// The get, set and unset subcommands: settings of an INI file, encoded or
// plain, read or changed as the file streams through, in memory that does not
// grow with the file (see cfgcodec/ini/IniText.h for the rules).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cfgcodec/cli/RunCli.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/ini/IniEncoding.h"

namespace cfgcodec {

// Without a section: the section names, one a line; with a section but no
// key: its key names; with both: the value. A missing section or key prints
// nothing on `streams.out` and gives status 1. `path` is settled ("-" reads
// `streams.dataIn`).
// A file without a UTF-16 mark that is not UTF-8 is read in `codePage`
// (none: as its bytes are), by get, set and unset alike.
int RunGet(const std::string& path, const std::optional<std::string>& section,
           const std::optional<std::string>& key, std::uint32_t scrambleKey, const IniCodePage* codePage,
           const CliStreams& streams);

struct IniSetting {
  std::string section;
  std::string key;
  std::string value;
};

struct SetRequest {
  std::string path;
  std::vector<IniSetting> settings;  // made in this order, as if one set after another
  std::uint32_t scrambleKey = 0;
  Durability durability = Durability::Durable;
  const IniCodePage* codePage = nullptr;
};

// Sets the values and writes the file back in its form, once, safely, through
// a temporary file; a file the changes leave as it was is not written. A
// value or name that would change the file's structure, in any of the
// settings, is a usage error (status 2), refused before the file is read.
// Running out of memory is a failure (status 1) that leaves the file as it
// was, as for get.
int RunSet(const SetRequest& request, std::ostream& err);

struct UnsetRequest {
  std::string path;
  std::string section;
  std::optional<std::string> key;  // none: the whole section
  std::uint32_t scrambleKey = 0;
  Durability durability = Durability::Durable;
  const IniCodePage* codePage = nullptr;
};

// Removes the key (or the section) as IniUnset does and writes the file back
// like set. Nothing to remove is status 1 with a message, and no write.
int RunUnset(const UnsetRequest& request, std::ostream& err);

}  // namespace cfgcodec
