// The library's file operations over the file layer's functions and statuses.
#include "FileFront.h"

#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec::lib {
namespace {

FileOutcome Outcome(const CodecResult& result) {
  return {static_cast<cfgcodec_status>(result.status), result.ok() ? 0 : result.systemError};
}

}  // namespace

FileOutcome TransformNamedFile(bool encode, const char* input, const char* output, std::uint32_t key, bool durable) {
  return Outcome(TransformFile(encode ? Direction::Encode : Direction::Decode, input, output, key,
                               OutputRole::NamedOutput, durable ? Durability::Durable : Durability::Unflushed));
}

FileOutcome CheckNamedFile(const char* path) { return Outcome(VerifyEncodedFile(path)); }

}  // namespace cfgcodec::lib
