// Conflict markers watched for in a text streaming to a reader.
#include "ConflictGuard.h"

#include <string_view>
#include <utility>

namespace cfgcodec {

ChunkSink WatchingConflicts(ConflictMarkerWatch& watch, ChunkSink next) {
  return [&watch, next = std::move(next)](const std::uint8_t* data, std::size_t size) {
    watch.Feed(std::string_view(reinterpret_cast<const char*>(data), size));
    return next(data, size);
  };
}

CliFailure ConflictFailure(const std::string& path) {
  return {InputDisplayName(path), "holds unresolved merge conflict markers; resolve them with cfgcodec edit"};
}

}  // namespace cfgcodec
