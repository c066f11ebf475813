// The codec's scratch buffers for a thread that works through many files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace cfgcodec {

// Held by a thread for as long as it works through files (a batch's worker):
// the chunk buffers the codec needs are made once for it and kept, instead of
// once for every file. Without one, each operation makes its own and frees it
// when it returns. The first of these a thread holds is its own; one made
// while another is held does nothing.
//
// Kept behind a plain thread-local pointer rather than in thread-local
// buffers: a thread-local with a destructor makes the C library allocate at
// its first use, and when that fails (a thread started at a memory limit) the
// C library ends the process instead of letting the allocation fail.
class ThreadWorkBuffers {
 public:
  ThreadWorkBuffers();
  ~ThreadWorkBuffers();
  ThreadWorkBuffers(const ThreadWorkBuffers&) = delete;
  ThreadWorkBuffers& operator=(const ThreadWorkBuffers&) = delete;

  // What each buffer is for; each is always asked for with the same size.
  enum Slot : unsigned { kFirstChunk, kSecondChunk, kJoinedWrite, kSlotCount };

 private:
  friend class WorkBuffer;
  std::uint8_t* Get(Slot slot, std::size_t size);

  std::array<std::unique_ptr<std::uint8_t[]>, kSlotCount> buffers_;
  bool current_ = false;  // the calling thread's buffers
};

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
