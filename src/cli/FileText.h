// The text of a configuration file whatever its form: an encoded file is
// decoded in memory, a plain one taken as it is. show, get, set and edit read
// and write files through this, never through a decoded copy on disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Messages.h"
#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

enum class TextForm { Plain, Encoded };

struct FileText {
  std::vector<std::uint8_t> text;  // the plain text
  TextForm form = TextForm::Plain;
  TargetExpectation seen;  // the file that was read, for writing it back
};

// Reads the file at `path` ("-": `dataIn` to its end). A file with the
// signature must decode soundly: a truncated header or a checksum mismatch is
// a failure, never shown as plain text.
std::optional<CliFailure> ReadFileText(const std::string& path, Stream dataIn, std::uint32_t key,
                                       FileText& file);

// Replaces the file at `path` with `text` in the form given (encoded with
// `key`), safely: a failure leaves the file as it was. With `seen`, only if
// the file is still the one that was read; otherwise the failure says so and
// `changedMeanwhile`, when given, is set.
std::optional<CliFailure> WriteFileText(const std::string& path, const std::vector<std::uint8_t>& text,
                                        TextForm form, std::uint32_t key, Durability durability,
                                        const TargetExpectation* seen = nullptr, bool* changedMeanwhile = nullptr);

}  // namespace cfgcodec
