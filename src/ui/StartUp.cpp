// The checks, the start file and the error report of the start-up sequence.
#include "cfgcodec/ui/StartUp.h"

#include <cstdio>
#include <span>

#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/platform/Text.h"

namespace cfgcodec {

void RequireUsableScrambleKey() {
  const KeySetting setting = ScrambleKeyFromEnvironment();
  if (!setting.ok()) throw Exception(platform::Utf8ToUtf16Lossy(setting.error));
}

std::optional<std::u16string> StartFileArgument(const std::vector<std::u16string>& arguments) {
  std::span<const std::u16string> files(arguments);
  if (!files.empty() && files.front() == u"--") files = files.subspan(1);
  if (files.size() != 1) return std::nullopt;
  return files.front();
}

void ShowStartUpFailure(ErrorReporter& reporter, const Exception& error) noexcept {
  try {
    reporter.ShowException(error);
  } catch (...) {
    std::fputs("The program could not start, and the reason could not be shown.\n", stderr);
  }
}

}  // namespace cfgcodec
