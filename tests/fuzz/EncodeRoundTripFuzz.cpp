// Encoding arbitrary bytes and decoding the result. The first input byte picks
// where the key comes from and whether the payload is stretched past the
// codec's chunk size; the rest is the payload. The encoded file must match the
// byte-by-byte model of the format and decode back to the payload.
#include <cstdlib>
#include <filesystem>

#include "FuzzCheck.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "PayloadPump.h"

using namespace cfgcodec;

namespace {

enum class KeySource {
  BuiltIn,      // the two-argument functions with CFGCODEC_KEY unset
  Argument,     // the status functions with a key from the input
  Environment,  // the two-argument functions with a key from the input in CFGCODEC_KEY
};

std::uint32_t LoadKey(std::span<const std::uint8_t> bytes) {
  std::uint32_t key = 0;
  for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
    key |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return key;
}

// Repeats `payload` until it runs past one chunk, ending on a ragged length
// so the join between chunks and the tail both get exercised. Big files are
// slow to fuzz, so only one mode byte in sixteen asks for this.
bool WantsStretch(std::uint8_t mode) { return (mode & 0xF0) == 0xF0; }

Bytes Stretched(std::span<const std::uint8_t> payload) {
  const std::size_t length = kChunkSize + 4 + payload.size() % 4 + 1;
  Bytes out(length);
  for (std::size_t i = 0; i < length; ++i)
    out[i] = payload.empty() ? static_cast<std::uint8_t>(i) : payload[i % payload.size()];
  return out;
}

// CFGCODEC_KEY lives in one static buffer handed to putenv once. setenv would
// allocate on every call and keep the old strings, which both grows memory and
// sets off libFuzzer's leak check on every run; instead the buffer is rewritten
// in place, and "unset" renames the variable so getenv no longer finds it.
void SetKeyVariable(bool set, std::uint32_t key, bool withPrefix) {
  static char entry[32] = "CFGCODEC_KEY=0";
  static const bool placed = [] {
    ::unsetenv(kScrambleKeyVariable);
    return ::putenv(entry) == 0;
  }();
  FUZZ_CHECK(placed);
  // Vary the spelling the variable accepts: with or without 0x, shortest form.
  std::snprintf(entry, sizeof entry, withPrefix ? "%s=0x%x" : "%s=%X",
                set ? kScrambleKeyVariable : "CFGCODEC_KEY_UNSET", key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const TempDir dir;
  const std::string plain = dir.file("plain");
  const std::string encoded = dir.file("encoded");
  const std::string decoded = dir.file("decoded");

  const std::uint8_t mode = data[0];
  const auto source = static_cast<KeySource>(mode % 3);
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  std::uint32_t key = BuiltInScrambleKey();
  if (source != KeySource::BuiltIn) {
    key = LoadKey(rest);
    rest = rest.subspan(std::min<std::size_t>(4, rest.size()));
  }
  const Bytes payload = WantsStretch(mode) ? Stretched(rest) : Bytes(rest.begin(), rest.end());
  WriteBytes(plain, payload);

  bool encodedOk = false;
  bool decodedOk = false;
  if (source == KeySource::Argument) {
    encodedOk = TransformFile(Direction::Encode, plain.c_str(), encoded.c_str(), key).ok();
    decodedOk = encodedOk && TransformFile(Direction::Decode, encoded.c_str(), decoded.c_str(), key).ok();
  } else {
    SetKeyVariable(source == KeySource::Environment, key, (mode & 0x40) != 0);
    encodedOk = EncodeConfigFile(plain.c_str(), encoded.c_str());
    decodedOk = encodedOk && DecodeConfigFile(encoded.c_str(), decoded.c_str());
  }
  FUZZ_CHECK(encodedOk);
  FUZZ_CHECK(ReadBytes(encoded) == ReferenceEncode(payload, key));
  FUZZ_CHECK(decodedOk);
  FUZZ_CHECK(ReadBytes(decoded) == payload);
  FUZZ_CHECK(FolderEntries(dir.path()) == (std::vector<std::string>{"decoded", "encoded", "plain"}));
  return 0;
}
