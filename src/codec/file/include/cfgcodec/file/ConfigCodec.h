// Encoding and decoding files and streams by their names: the codec's file
// layer over the I/O-free format of codec/format/Format.h. The whole-file
// operations, the standard streams, whole files in memory, the key from the
// environment and the default output names; the batch's steps (open as
// walked, the skip rule, prepare, commit a group) are in Operations.h.
//
// Every file output is replaced safely (see codec/file/ReplacingFile.h): a
// failed call leaves the output exactly as it was. Input and output may name
// the same file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cfgcodec/format/Format.h"
#include "cfgcodec/platform/FileLocks.h"

// True when the output now holds the result. These use the key from
// cfgcodec::ScrambleKeyFromEnvironment(); an invalid CFGCODEC_KEY makes them
// fail. They read the environment: for the programs, not a library's host.
bool EncodeConfigFile(const char* inputPath, const char* outputPath);
bool DecodeConfigFile(const char* inputPath, const char* outputPath);

bool EncodeConfigFile(const char* inputPath, const char* outputPath, std::uint32_t key);
bool DecodeConfigFile(const char* inputPath, const char* outputPath, std::uint32_t key);

namespace cfgcodec {

// How an output takes the place of what stands at its name.
enum class OutputRole {
  NamedOutput,  // a file a person or a script named: see ReplacingFile.h
  PrivateCopy,  // a short-lived plain copy only its owner may read; whatever
                // stands at its name is replaced, never followed or reused
};

// Whether a named output is on the disk when the call returns. Durable: the
// new file's data is flushed before it takes the output's name and its folder
// after, so the output survives a crash of the machine, not only of the
// program. Unflushed leaves that to the system, for scratch work. A private
// copy is never flushed: it lives only as long as its reader.
enum class Durability { Durable, Unflushed };

// The whole operation from one file to another.
CodecResult TransformFile(Direction direction, const char* inputPath, const char* outputPath,
                          std::uint32_t key, OutputRole role = OutputRole::NamedOutput,
                          Durability durability = Durability::Durable);

// DecodeConfigFile into a private copy, with the key from the environment.
bool DecodeConfigFileToPrivateCopy(const char* inputPath, const char* outputPath);

// ---------------------------------------------------------------------------
// Streams: the process's standard input, output and error, or another open
// stream the caller owns (a pipe in a test). Not owned here.
class Stream {
 public:
  static Stream StandardInput();
  static Stream StandardOutput();
  static Stream StandardError();
  // An open descriptor, as an integer (a CRT descriptor on Windows).
  static Stream FromNative(std::intptr_t native) { return Stream(native); }
  std::intptr_t native() const { return native_; }

 private:
  explicit Stream(std::intptr_t native) : native_(native) {}
  std::intptr_t native_;
};

// Reads the stream to its end and writes the result to `outputPath`, safely.
CodecResult TransformStreamToFile(Direction direction, Stream input, const char* outputPath,
                                  std::uint32_t key, Durability durability = Durability::Durable);

// A file or a stream to a stream. The header carries the checksum of what
// follows, so nothing reaches the output before it is known: a file input is
// read twice (InputChanged when it changed in between), a stream input is first
// spooled to an unnamed temporary file (SpoolFailed when none can be kept).
// Decoding emits nothing of an unsound file.
CodecResult TransformFileToStream(Direction direction, const char* inputPath, Stream output,
                                  std::uint32_t key);
CodecResult TransformStreamToStream(Direction direction, Stream input, Stream output,
                                    std::uint32_t key);

// Whether a file or a stream is a sound encoded file: Success, NotEncoded,
// HeaderTruncated, ChecksumMismatch, or why it could not be read.
CodecResult VerifyEncodedFile(const char* path);
CodecResult VerifyEncodedStream(Stream input);

bool IsTerminal(Stream stream);

// Up to `size` bytes from the start of the file at `path`: the count read, or
// -1 when the file cannot be opened. Never waits for a writer.
std::int64_t ReadFilePrefix(const char* path, std::uint8_t* buffer, std::size_t size);

// ---------------------------------------------------------------------------
// Whole files in memory, for edit, which hands the whole text to an editor
// (show, get and set stream it: see PassText in Operations.h).

// What a read-modify-write saw at a file's name when it read it, so that its
// write can refuse to overwrite a change made in between (OutputChanged).
struct TargetExpectation {
  bool present = false;             // false: nothing stood there
  platform::FileIdentity identity;  // what stood there, when present
};

// The bytes of the file at `path` as they are, with the errors of an
// operation's input (InputChanged when it grows or shrinks while read), and
// in `seen`, when given, which file that was.
CodecResult ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes, TargetExpectation* seen = nullptr);

// Replaces or creates the file at `path` with `bytes`, safely, as a named
// output: a failure leaves it as it was. With `seen`, only if the file is
// still what was read (OutputChanged otherwise).
CodecResult WriteWholeFile(const char* path, std::span<const std::uint8_t> bytes,
                           Durability durability = Durability::Durable, const TargetExpectation* seen = nullptr);

// ---------------------------------------------------------------------------
// The scrambling key from the environment.

inline constexpr char kScrambleKeyVariable[] = "CFGCODEC_KEY";

struct KeySetting {
  std::uint32_t key = 0;
  std::string error;  // empty when the key is usable
  bool ok() const { return error.empty(); }
};

// CFGCODEC_KEY when it is set, the built-in key otherwise. A set but invalid
// value is an error that names the variable, never a silent fallback.
// (ProgramEnvironment.cpp, with everything else that reads the environment.)
KeySetting ScrambleKeyFromEnvironment();

// What a program, never a library, calls before its work: its $TMPDIR becomes
// the file layer's temporary folder (platform::UseTemporaryFolder), and
// SIGINT, SIGTERM and SIGHUP remove the temporary files in use.
void TakeProgramEnvironment();

// ---------------------------------------------------------------------------
// Where the command line writes when no output is named: beside the input,
// under a fixed name. The windows put the same names after their own
// file-name function's folder part (platform::WindowFolderPart), which on
// Windows takes no "/" for a separator.

inline constexpr char kEncoderOutputName[] = "ConfigEncoder.ini";
inline constexpr char kDecoderOutputName[] = "ConfigDecoder.ini";

const char* DefaultOutputName(Direction direction);

// The input's folder, its trailing separator kept, followed by the fixed
// name; a bare file name gives the bare fixed name.
std::string DefaultOutputPath(const std::string& input, Direction direction);

}  // namespace cfgcodec
