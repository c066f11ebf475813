// show: files' text, one after another, on standard output.
#include "Show.h"

#include "ExitStatus.h"
#include "FileText.h"

namespace cfgcodec {

int RunShow(const std::vector<std::string>& files, std::uint32_t key, const CliStreams& streams) {
  int status = kExitSuccess;
  for (const std::string& path : files) {
    FileText file;
    if (const auto failure = ReadFileText(path, streams.dataIn, key, file)) {
      ReportFailure(streams.err, *failure);
      status = kExitFailure;
      continue;
    }
    streams.out.write(reinterpret_cast<const char*>(file.text.data()),
                      static_cast<std::streamsize>(file.text.size()));
  }
  return status;
}

}  // namespace cfgcodec
