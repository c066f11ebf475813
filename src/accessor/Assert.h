// Precondition checks that hold in every build type, not only in debug builds:
// a broken one reports the condition, the source file and the line, then ends
// the program abnormally.
#pragma once

namespace cfgcodec {

[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);

}  // namespace cfgcodec

#define CFGCODEC_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::cfgcodec::AssertionFailed(#condition, __FILE__, __LINE__))
