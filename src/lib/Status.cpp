// The version, the statuses in words and the keys of cfgcodec.h.
#include <string_view>

#include "Boundary.h"
#include "StatusText.h"
#include "cfgcodec.h"
#include "cfgcodec/format/Format.h"

namespace {

using cfgcodec::CodecStatus;

// The first twenty statuses are the codec's own, number for number.
static_assert(CFGCODEC_INPUT_UNREADABLE == static_cast<int>(CodecStatus::InputUnreadable));
static_assert(CFGCODEC_CHECKSUM_MISMATCH == static_cast<int>(CodecStatus::ChecksumMismatch));
static_assert(CFGCODEC_KEY_INVALID == static_cast<int>(CodecStatus::KeyInvalid));
static_assert(CFGCODEC_OUTPUT_CHANGED == static_cast<int>(CodecStatus::OutputChanged));
static_assert(CFGCODEC_OUTPUT_DEVICE_NAME == static_cast<int>(CodecStatus::OutputDeviceName));

}  // namespace

extern "C" {

const char* cfgcodec_version(void) { return CFGCODEC_VERSION_STRING; }

long cfgcodec_version_number(void) { return CFGCODEC_VERSION_NUMBER; }

const char* cfgcodec_strerror(cfgcodec_status status) { return cfgcodec::lib::StatusText(status); }

uint32_t cfgcodec_builtin_key(void) { return cfgcodec::BuiltInScrambleKey(); }

cfgcodec_status cfgcodec_key_parse(const char* text, size_t length, uint32_t* key) {
  if (key == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (const cfgcodec_status bytes = cfgcodec::lib::CheckBytes(text, length); bytes != CFGCODEC_OK) return bytes;
  return cfgcodec::lib::Guarded([&] {
    const auto parsed = cfgcodec::ParseScrambleKey(std::string_view(text == nullptr ? "" : text, length));
    if (!parsed) return CFGCODEC_KEY_INVALID;
    *key = *parsed;
    return CFGCODEC_OK;
  });
}

}  // extern "C"
