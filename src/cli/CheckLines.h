// How check writes its verdict on one file: the plain line people read, or a
// JSON object on a line of its own for scripts and CI.
#pragma once

#include <string>

#include "Check.h"

namespace cfgcodec {

// "FILE: encoded, checksum ok" and the like, without a line end; empty when
// the file could not be read (its failure goes to standard error instead).
std::string PlainCheckLine(const std::string& path, const CheckOutcome& outcome);

// {"path": ..., "state": ..., "size": N} without a line end: state is sound,
// checksum-mismatch, header-truncated, not-encoded, or error with "error"
// giving the reason; size only once the file was opened; "conflict": true
// when the text holds conflict markers (state is then still what the bytes
// are: sound or not-encoded). `path` is given as it
// came ("-" for standard input); one that is not valid UTF-8 shows U+FFFD in
// place of its bad bytes, and all of its bytes in hex in "path_hex".
std::string JsonCheckLine(const std::string& path, const CheckOutcome& outcome);

}  // namespace cfgcodec
