// The codec's scratch buffers for a thread that works through many files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "cfgcodec/file/Operations.h"

namespace cfgcodec {

// ThreadWorkBuffers, which a batch's worker holds, is part of the face
// (Operations.h); the operations take their buffers through this.
// One buffer of `size` bytes for one operation, uninitialised: the calling
// thread's kept buffer of that slot when it holds ThreadWorkBuffers, a buffer
// of its own otherwise. Throws std::bad_alloc when there is no memory for it.
class WorkBuffer {
 public:
  WorkBuffer(ThreadWorkBuffers::Slot slot, std::size_t size);
  std::uint8_t* data() const { return data_; }

 private:
  std::unique_ptr<std::uint8_t[]> owned_;
  std::uint8_t* data_ = nullptr;
};

}  // namespace cfgcodec
