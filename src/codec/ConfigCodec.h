// Encoding a plain configuration file into an encoded configuration file and
// back. Layout of an encoded file:
//   offset 0  2 bytes  signature 0x8A 0xC3
//   offset 2  4 bytes  CRC-32 of the payload as stored, least significant byte first
//   offset 6  n bytes  payload: the plain bytes, each whole 32-bit little-endian
//                      word XORed with the scrambling key, a 1-3 byte tail as is
// Every output is written through ReplacingFile: a failed call leaves the output
// exactly as it was. Input and output may name the same file.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t kSignature0 = 0x8A;
inline constexpr std::uint8_t kSignature1 = 0xC3;
inline constexpr unsigned kHeaderSize = 6;

// Why a call failed. The values keep their meaning for good: new reasons are
// only ever appended.
enum class CodecStatus : int {
  Success = 0,
  InputUnreadable = 1,    // missing, no access, or a read error
  NotEncoded = 2,         // no 0x8A 0xC3 signature
  HeaderTruncated = 3,    // signature present, file shorter than the 6-byte header
  ChecksumMismatch = 4,   // stored CRC-32 differs from the payload's
  OutputNotWritable = 5,  // the output's folder cannot take the new file
  WriteFailed = 6,        // writing, closing or renaming the new file failed
  InputChanged = 7,       // the input grew or shrank while it was read
  InputNotRegular = 8,    // a folder, device, FIFO or socket
  KeyInvalid = 9,         // CFGCODEC_KEY is set to something that is not a key
  OutputNotRegular = 10,  // a device, FIFO or socket stands at the output's name
  InputSizeUnknown = 11,  // a kernel file (/proc, /sys) whose size shows only as it is read
};

struct CodecResult {
  CodecStatus status = CodecStatus::Success;
  int systemError = 0;  // the system's error code where one caused the failure
  bool ok() const { return status == CodecStatus::Success; }
};

// A short reason for messages, e.g. "checksum mismatch".
const char* DescribeStatus(CodecStatus status);

CodecResult EncodeConfigFileStatus(const char* inputPath, const char* outputPath,
                                   std::uint32_t key);
CodecResult DecodeConfigFileStatus(const char* inputPath, const char* outputPath,
                                   std::uint32_t key);

// True when the output now holds the result. These use the key from
// ScrambleKeyFromEnvironment(); an invalid CFGCODEC_KEY makes them fail.
bool EncodeConfigFile(const char* inputPath, const char* outputPath);
bool DecodeConfigFile(const char* inputPath, const char* outputPath);

bool EncodeConfigFile(const char* inputPath, const char* outputPath, std::uint32_t key);
bool DecodeConfigFile(const char* inputPath, const char* outputPath, std::uint32_t key);

// DecodeConfigFile for a short-lived plain copy: the output is readable by its
// owner only, and whatever stands at its name (a link, another file) is
// replaced, never followed or reused. Uses the key from the environment.
bool DecodeConfigFileToPrivateCopy(const char* inputPath, const char* outputPath);
