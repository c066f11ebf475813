// The checks and the error report of the start-up sequence.
#include "app/StartUp.h"

#include <cstdio>

#include "codec/file/ConfigCodec.h"

namespace cfgcodec {

void RequireUsableScrambleKey() {
  const cfgcodec::KeySetting setting = cfgcodec::ScrambleKeyFromEnvironment();
  if (!setting.ok()) throw Exception(QString::fromStdString(setting.error));
}

void ShowStartUpFailure(const Exception& error) noexcept {
  try {
    Application->ShowException(error);
  } catch (...) {
    std::fputs("The program could not start, and the reason could not be shown.\n", stderr);
  }
}

}  // namespace cfgcodec
