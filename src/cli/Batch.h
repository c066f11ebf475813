// Many files in one call: encode or decode every file named, and with -r
// every file of the folders named, into --output-dir or in place, on several
// workers at once. Each file gets what a single file gets (safe replacement,
// durability, its own one-line failure); one file's failure stops no other.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

struct BatchRequest {
  Direction direction = Direction::Encode;
  std::vector<std::string> inputs;       // files, and folders with `recursive`
  bool recursive = false;
  bool followLinks = false;              // links to files inside walked folders are read
  std::optional<std::string> outputDir;  // outputs under it, the walked trees mirrored
  bool inPlace = false;                  // otherwise: each input replaced by its result
  bool skipPlain = false;                // decode: a file that is not encoded is left alone
  bool skipEncoded = false;              // encode: a sound encoded file is left alone
  unsigned jobs = 0;                     // workers; 0: one per processor, at most 3
  bool progress = false;                 // a progress line on `err` (a terminal)
  Durability durability = Durability::Durable;
  std::uint32_t key = 0;
  // Batch options for lists and previews:
  std::vector<std::string> listed;       // --files-from's names, each as if found in a walk
  std::vector<std::string> excludes;     // --exclude's patterns (ExcludeGlob.h)
  bool dryRun = false;                   // tell what would be written, write nothing
  bool summary = false;                  // one line of totals on `err` at the end
};

// Refuses, before anything is written, an output folder inside a walked tree
// and an output named twice or also read as another file's input (status 2).
// Otherwise does every file and returns 0, or 1 when any failed. Lines on
// `err` come whole, in any order.
int RunBatch(const BatchRequest& request, std::ostream& err);

// --dry-run: the same plan and refusals, then a line on `out` per file that
// would be written or replaced (BatchDryRun.cpp).
int RunDryRun(const BatchRequest& request, std::ostream& out, std::ostream& err);

// Whether `path` names a folder (a link to one included).
bool IsFolder(const std::string& path);

}  // namespace cfgcodec
