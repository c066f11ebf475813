// Encoding and decoding where one side is a stream rather than a file that
// can be replaced, as on a command line's standard input and output.
//
// An output stream cannot be patched or taken back, so a regular input bound
// for one is read twice: the first pass finds the checksum the header needs
// (encode) or proves the stored one right (decode), the second emits. Nothing
// of a file whose checksum fails is emitted, and an input that changes between
// the passes is reported as InputChanged. A stream input bound for a file is
// read once, into a ReplacingFile, and committed only when it is sound; the
// file-to-file operations of ConfigCodec.h are that same path with a length.
#pragma once

#include <cstdint>

#include "cfgcodec/file/ConfigCodec.h"
#include "FileIo.h"
#include "OutputFile.h"
#include "PayloadPump.h"

namespace cfgcodec {

// Opens `path` as the input of an operation: InputUnreadable (with the
// system's error) or InputNotRegular when it cannot be one.
CodecResult OpenCodecInput(const char* path, InputFile& input);

// OpenCodecInput for a file that is read to be written back (set, unset,
// edit, a merge): it waits while another of our writers rewrites the file in
// place, and no such rewrite starts until `input` is closed (the file's lock,
// taken shared: platform/FileLocks.h). `input.size` and `identity` are
// measured once the lock is held, so that what is read is one whole version
// of the file and `identity` is that version's. A file system that keeps no
// locks is read without one.
CodecResult OpenCodecInputToRewrite(const char* path, InputFile& input, platform::FileIdentity& identity);

// The same for a file found in a walked folder: opened from `root` by its
// path below it (OpenInputFileBeneath), InputThroughLink when a symbolic link
// stands on the way.
CodecResult OpenCodecInputBeneath(const InputRoot& root, const char* relative, bool followLastLink,
                                  InputFile& input);

// Encoding: the regular file `input` to `sink`, header first, then the
// payload. Decoding: verifies the encoded regular file `input`, then hands its
// plain bytes to `sink`; on NotEncoded, HeaderTruncated or ChecksumMismatch
// the sink is never called.
CodecResult TransformFileToSink(Direction direction, InputFile& input, std::uint32_t key,
                                const ChunkSink& sink);

}  // namespace cfgcodec
