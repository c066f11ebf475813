// Encoding, decoding and checking named files.
#include "Boundary.h"
#include "FileFront.h"
#include "cfgcodec.h"

using namespace cfgcodec::lib;

namespace {

cfgcodec_status Report(const FileOutcome& outcome, int* systemError) {
  if (systemError != nullptr) *systemError = outcome.systemError;
  return outcome.status;
}

cfgcodec_status Transform(bool encode, const char* input, const char* output, std::uint32_t key, unsigned flags,
                          int* systemError) {
  if (systemError != nullptr) *systemError = 0;
  if (input == nullptr || output == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (UnknownFlags(flags, CFGCODEC_NO_SYNC)) return CFGCODEC_UNKNOWN_FLAGS;
  return Guarded([&] {
    return Report(TransformNamedFile(encode, input, output, key, (flags & CFGCODEC_NO_SYNC) == 0), systemError);
  });
}

}  // namespace

extern "C" {

cfgcodec_status cfgcodec_encode_file(const char* input, const char* output, uint32_t key, unsigned flags,
                                     int* system_error) {
  return Transform(true, input, output, key, flags, system_error);
}

cfgcodec_status cfgcodec_decode_file(const char* input, const char* output, uint32_t key, unsigned flags,
                                     int* system_error) {
  return Transform(false, input, output, key, flags, system_error);
}

cfgcodec_status cfgcodec_check_file(const char* path, unsigned flags, int* system_error) {
  if (system_error != nullptr) *system_error = 0;
  if (path == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (UnknownFlags(flags, 0)) return CFGCODEC_UNKNOWN_FLAGS;
  return Guarded([&] { return Report(CheckNamedFile(path), system_error); });
}

}  // extern "C"
