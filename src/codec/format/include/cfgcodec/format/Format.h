// The encoded configuration file format, free of any input or output: bytes
// in, bytes out. No files, descriptors, errno, threads or environment here;
// the file layer (codec/file) builds every operation on files over it.
//
// Layout of an encoded file:
//   offset 0  2 bytes  signature 0x8A 0xC3
//   offset 2  4 bytes  CRC-32 of the payload as stored, least significant byte first
//   offset 6  n bytes  payload: the plain bytes, each whole 32-bit little-endian
//                      word XORed with the scrambling key, a 1-3 byte tail as is
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// CRC-32 (the zlib/PNG one: reflected polynomial 0xEDB88320, preset and final
// XOR 0xFFFFFFFF) of the first `count` bytes of `data`. A count of 0 or less
// reads nothing and yields 0. Holds no state between calls.
std::uint32_t Crc32(const std::uint8_t* data, std::int32_t count);

namespace cfgcodec {

inline constexpr std::uint8_t kSignature0 = 0x8A;
inline constexpr std::uint8_t kSignature1 = 0xC3;
inline constexpr std::size_t kHeaderSize = 6;

enum class Direction {
  Encode,  // plain to encoded: scramble, then checksum the scrambled bytes
  Decode,  // encoded to plain: checksum the bytes as stored, then unscramble
};

// Why an operation failed. The values keep their meaning for good: new
// reasons are only ever appended.
enum class CodecStatus : int {
  Success = 0,
  InputUnreadable = 1,    // missing, no access, or a read error
  NotEncoded = 2,         // no 0x8A 0xC3 signature
  HeaderTruncated = 3,    // signature present, file shorter than the 6-byte header
  ChecksumMismatch = 4,   // stored CRC-32 differs from the payload's
  OutputNotWritable = 5,  // the output cannot be created or written
  WriteFailed = 6,        // writing, closing or renaming the new file failed
  InputChanged = 7,       // the input grew or shrank while it was read
  InputNotRegular = 8,    // a folder, device, FIFO or socket
  KeyInvalid = 9,         // CFGCODEC_KEY is set to something that is not a key
  OutputNotRegular = 10,  // a device, FIFO or socket stands at the output's name
  InputSizeUnknown = 11,  // a kernel file (/proc, /sys) whose size shows only as it is read
  SpoolFailed = 12,       // no temporary copy of a stream could be kept
  // A symbolic link at the output's name that could be a trap is not followed:
  OutputLinkDangling = 13,  // another user's link to nothing yet
  OutputLinkForeign = 14,   // another user's link to a file that user does not own
  OutputLinkMagic = 15,     // a /proc link that names an open file, not a path
  InputThroughLink = 16,    // a file found in a walked folder is, or lies below, a symbolic link
  OutputChanged = 17,       // a file read to be rewritten changed on disk before the rewrite; kept as it is
  // Windows: a device name (CON, NUL, COM1, ... in any folder, with any extension):
  InputDeviceName = 18,
  OutputDeviceName = 19,
};

// The one result of every operation below the window: a status, the
// system's error code where one caused the failure, and the path of the file
// or folder it concerns where the file layer knows more than its caller
// (a folder flushed for a group of outputs); empty otherwise.
struct CodecResult {
  CodecResult() = default;
  CodecResult(CodecStatus status_, int systemError_ = 0, std::string path_ = {})
      : status(status_), systemError(systemError_), path(std::move(path_)) {}

  CodecStatus status = CodecStatus::Success;
  int systemError = 0;
  std::string path;
  bool ok() const { return status == CodecStatus::Success; }
};

// A short reason for messages, e.g. "checksum mismatch".
const char* DescribeStatus(CodecStatus status);

// Continues a CRC-32 over more bytes: `crc` is the finished CRC-32 of what came
// before (0 at the start), the result the finished CRC-32 of both together.
std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

// Scrambles (or unscrambles: it undoes itself) `size` payload bytes in place.
// Words are counted from `data`; a 1 to 3 byte tail stays as it is.
void ScramblePayload(std::uint8_t* data, std::size_t size, std::uint32_t key);

// The key's written form, for parsing and for every message about it.
inline constexpr char kScrambleKeySyntax[] = "1 to 8 hexadecimal digits, optional 0x";

// 1 to 8 hexadecimal digits with an optional 0x or 0X; nothing else.
std::optional<std::uint32_t> ParseScrambleKey(std::string_view text);

// The key this build was configured with.
std::uint32_t BuiltInScrambleKey();

using EncodedHeader = std::array<std::uint8_t, kHeaderSize>;

EncodedHeader BuildHeader(std::uint32_t crc);

struct HeaderCheck {
  CodecStatus status = CodecStatus::Success;  // Success, NotEncoded or HeaderTruncated
  std::uint32_t storedCrc = 0;                // valid on Success
};

// Whether the bytes a file starts with (`start`, as many as it holds, at
// least the first 2 to say yes) are the signature: the one test of what looks
// encoded, for every caller that only asks that much.
bool StartsWithSignature(std::span<const std::uint8_t> start);

// Judges the start of a file: `start` holds its first bytes, up to 6 of them
// (all of them when the file is shorter). Without the signature the file is
// NotEncoded; with it but shorter than the header, HeaderTruncated.
HeaderCheck CheckHeader(std::span<const std::uint8_t> start);

// The payload's transform, fed piece by piece: scrambles or unscrambles the
// bytes in place and keeps the CRC-32 of the payload as stored. Every piece
// but the last must hold whole words (a multiple of 4 bytes), so the word
// count stays aligned; only the last may end in a tail.
class PayloadTransform {
 public:
  PayloadTransform(Direction direction, std::uint32_t key) : direction_(direction), key_(key) {}

  void Process(std::uint8_t* data, std::size_t size);
  void Process(std::span<std::uint8_t> bytes) { Process(bytes.data(), bytes.size()); }

  std::uint32_t crc() const { return crc_; }          // of the payload as stored, so far
  std::uint64_t length() const { return length_; }    // payload bytes so far

 private:
  Direction direction_;
  std::uint32_t key_;
  std::uint32_t crc_ = 0;
  std::uint64_t length_ = 0;
};

// Whole files in memory. Encode never fails; Decode gives NotEncoded,
// HeaderTruncated or ChecksumMismatch for an unsound file and leaves `plain`
// empty then.
std::vector<std::uint8_t> EncodeBytes(std::span<const std::uint8_t> plain, std::uint32_t key);
CodecResult DecodeBytes(std::span<const std::uint8_t> encoded, std::uint32_t key,
                        std::vector<std::uint8_t>& plain);

}  // namespace cfgcodec
