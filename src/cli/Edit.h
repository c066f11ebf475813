// The edit subcommand: an encoded file's text in the user's editor, encoded
// back over the file when the editor saved a change.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

struct EditRequest {
  std::string path;  // a file name, never "-" or a descriptor name
  std::uint32_t key = 0;
  Durability durability = Durability::Durable;
};

// Returns the exit status (see ExitStatus.h); failures are reported on `err`,
// and whenever an edit could not be saved the message names the temporary
// file that keeps it.
int RunEdit(const EditRequest& request, std::ostream& err);

}  // namespace cfgcodec
