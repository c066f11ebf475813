// encode and decode with --beside-suffix: each input's result written beside
// it under the input's name with a suffix before the extension (a.ini and
// -encoded give a-encoded.ini), and never over a file that is already there.
// Made for a desktop's "encode a copy" entry, run on one selected file at a
// time, where replacing a file nobody named would lose it unseen.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

// Why `suffix` cannot be put into a file name, or nothing when it can: it must
// not be empty and must stay within the name (no separator of any system, no
// ':' that Windows reads as a drive or a stream).
std::optional<std::string> BesideSuffixProblem(const std::string& suffix);

// `input` with `suffix` put before the extension of its name (after the last
// '.' that is not the name's first character), or at the end of a name
// without one: "dir/a.ini" -> "dir/a-encoded.ini", "a.tar.gz" ->
// "a.tar-encoded.gz", "notes" -> "notes-encoded", ".profile" ->
// ".profile-encoded".
std::string BesideName(const std::string& input, const std::string& suffix);

struct BesideRequest {
  Direction direction = Direction::Encode;
  std::vector<std::string> inputs;  // settled names of files, never standard input
  std::string suffix;               // already known to be usable
  bool skipPlain = false;           // decode: a file that is not encoded is left alone
  bool skipEncoded = false;         // encode: a sound encoded file is left alone
  bool refuseEncoded = false;       // encode: an encoded file, sound or damaged, is a failure
  std::uint32_t key = 0;
  Durability durability = Durability::Durable;
};

// Does each input in turn; one failure stops no other. An output name that is
// taken, before or while the file is written, leaves that file as it is and
// is a failure naming it. Returns 0, or 1 when any input failed.
int RunBeside(const BesideRequest& request, std::ostream& err);

}  // namespace cfgcodec
