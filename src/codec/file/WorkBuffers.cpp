// A thread's kept scratch buffers, reached through a plain pointer (see
// WorkBuffers.h for why no thread-local owns them).
#include "WorkBuffers.h"

namespace cfgcodec {

namespace {

// Trivially destructible and constant-initialised: nothing is registered or
// allocated for it when a thread starts or first uses it.
thread_local ThreadWorkBuffers* t_current = nullptr;

}  // namespace

ThreadWorkBuffers::ThreadWorkBuffers() {
  if (t_current == nullptr) {
    t_current = this;
    current_ = true;
  }
}

ThreadWorkBuffers::~ThreadWorkBuffers() {
  if (current_) t_current = nullptr;
}

std::uint8_t* ThreadWorkBuffers::Get(Slot slot, std::size_t size) {
  std::unique_ptr<std::uint8_t[]>& buffer = buffers_[slot];
  if (!buffer) buffer = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  return buffer.get();
}

WorkBuffer::WorkBuffer(ThreadWorkBuffers::Slot slot, std::size_t size) {
  if (t_current != nullptr) {
    data_ = t_current->Get(slot, size);
    return;
  }
  owned_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  data_ = owned_.get();
}

}  // namespace cfgcodec
