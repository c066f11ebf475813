// The chunked payload pass shared by both directions and by the command line.
//
// For a regular file longer than one chunk, a helper thread reads the next
// chunk while this thread transforms and hands on the current one, so the
// reads overlap the checksum, the scramble and the writes (two chunks of
// memory, whatever the file's size). Everything else (short files, pipes,
// streams read to their end, or a system that will not start the thread) is
// read inline. Either way the reads happen in the same order with the same
// sizes, and the sink is only ever called from the caller's thread.
//
// The chunk buffers belong to the calling thread and are kept for its next
// pump: a batch of thousands of small files pays for them once per worker,
// not once per file.
#include "PayloadPump.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "FileIo.h"
#include "WorkBuffers.h"
#include "cfgcodec/format/Format.h"

namespace cfgcodec {

namespace {

// What one read produced.
struct ReadRecord {
  std::size_t want = 0;  // bytes asked for
  std::int64_t got = 0;  // bytes read, -1 on an error
  int error = 0;         // system error of a failed read
  bool probe = false;    // the one-byte read past a known length
  bool final = false;    // the known length is read and nothing follows it
};

// Issues the reads of one pump in order: chunks up to the known length (or to
// the end), then, for a known length, what finds a grown file: a spare byte
// asked for with the last read, or else a one-byte probe.
class ChunkReader {
 public:
  ChunkReader(int fd, std::uint64_t expected) : fd_(fd), expected_(expected) {}

  // Reads the next piece into `buffer` (kChunkSize bytes). After a record
  // that ends the pump (an error, a short read, the probe, the rest read with
  // nothing after it) it is not called again.
  ReadRecord Next(std::uint8_t* buffer) {
    ReadRecord r;
    const bool toEnd = expected_ == kReadToEnd;
    r.want = kChunkSize;
    if (!toEnd && expected_ - done_ < r.want) r.want = static_cast<std::size_t>(expected_ - done_);
    if (r.want == 0) {
      // The measured length is read; anything more means the file grew meanwhile.
      r.probe = true;
      r.want = 1;
      std::uint8_t probe;
      r.got = ReadFully(fd_, &probe, 1);
    } else if (!toEnd && r.want < kChunkSize) {
      ReadRest(buffer, r);
    } else {
      r.got = ReadFully(fd_, buffer, r.want);
    }
    if (r.got < 0) r.error = LastSystemError();
    else done_ += static_cast<std::uint64_t>(r.got);
    return r;
  }

  static bool Ends(const ReadRecord& r) {
    return r.probe || r.final || r.got < 0 || static_cast<std::uint64_t>(r.got) != r.want;
  }

 private:
  // The rest of a known length that fits in the buffer with a byte to spare:
  // one read asks for that byte too. A known length is a regular file's,
  // whose read stops short only at its end, so exactly the rest means the
  // file ends where it was measured, without the probe's extra read; the
  // spare byte arriving means it grew. A read that stops shorter still is
  // resumed as usual, and the probe then decides.
  void ReadRest(std::uint8_t* buffer, ReadRecord& r) {
    r.got = ReadOnce(fd_, buffer, r.want + 1);
    if (r.got < 0) return;
    const auto first = static_cast<std::size_t>(r.got);
    if (first >= r.want) {
      r.final = true;
      return;
    }
    if (first == 0) return;  // ended early: the caller reports the change
    const std::int64_t more = ReadFully(fd_, buffer + first, r.want - first);
    r.got = more < 0 ? -1 : r.got + more;
  }

  int fd_;
  std::uint64_t expected_;
  std::uint64_t done_ = 0;
};

// Two chunk buffers: the helper thread fills one while the caller drains the
// other, handing them over in turn.
class ReadAhead {
 public:
  ReadAhead(int fd, std::uint64_t expected) : reader_(fd, expected) {
    slots_[0].data = first_.data();
    slots_[1].data = second_.data();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead() { Stop(); }

  // False when the thread cannot be started (no thread, or no memory for its
  // state, as under a tight memory limit); the caller then reads inline.
  bool Start() {
    try {
      thread_ = std::thread([this] { Run(); });
      return true;
    } catch (const std::system_error&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // Waits for the next record in order; its bytes stay valid until Release().
  const ReadRecord& Take(std::uint8_t*& data) {
    Slot& s = slots_[next_];
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return s.full; });
    data = s.data;
    return s.record;
  }

  void Release() {
    {
      std::lock_guard lock(mutex_);
      slots_[next_].full = false;
    }
    changed_.notify_all();
    next_ ^= 1;
  }

  // Tells the thread to stop after its current read and waits for it.
  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  struct Slot {
    std::uint8_t* data = nullptr;  // first_ or second_
    ReadRecord record;
    bool full = false;
  };

  void Run() {
    for (unsigned i = 0;; i ^= 1) {
      Slot& s = slots_[i];
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || !s.full; });
        if (stop_) return;
      }
      const ReadRecord r = reader_.Next(s.data);
      {
        std::lock_guard lock(mutex_);
        s.record = r;
        s.full = true;
      }
      changed_.notify_all();
      if (ChunkReader::Ends(r)) return;
    }
  }

  // The caller's, declared before the thread so that they outlive it.
  WorkBuffer first_{ThreadWorkBuffers::kFirstChunk, kChunkSize};
  WorkBuffer second_{ThreadWorkBuffers::kSecondChunk, kChunkSize};
  ChunkReader reader_;
  Slot slots_[2];
  unsigned next_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::thread thread_;
};

bool WorthReadingAhead(int fd, std::uint64_t expected) {
  // Only regular files, whose reads never wait on a writer: a pump that stops
  // early must be able to join the thread at once.
  if (expected == kReadToEnd || expected <= kChunkSize) return false;
  return IsRegularFile(fd);
}

// Transforms and hands on one record's bytes; false (with out.result set)
// when the pump ends here.
bool Consume(const ReadRecord& r, std::uint8_t* data, bool toEnd, PayloadTransform& transform,
             const ChunkSink& sink, const LastChunkSink& lastSink, PumpResult& out) {
  if (r.got < 0) {
    out.result = {CodecStatus::InputUnreadable, r.error};
    return false;
  }
  // The probe found more, or the read of the rest brought the spare byte: the
  // file grew since it was measured.
  if ((r.probe && r.got > 0) || (!r.probe && static_cast<std::uint64_t>(r.got) > r.want)) {
    out.result = {CodecStatus::InputChanged, 0};
    return false;
  }
  if (r.probe) return false;
  const auto size = static_cast<std::size_t>(r.got);
  // Every chunk but the last is full, so a whole number of words, and the
  // word count stays aligned.
  transform.Process(data, size);
  out.crc = transform.crc();
  out.length = transform.length();
  // Known to be the payload's last: the known length read to its end, or a
  // stream's short read, which is its end.
  const bool last = r.final || (toEnd && size < r.want);
  if (size > 0) {
    int error = 0;
    if (last && lastSink) error = lastSink(data, size, out.crc);
    else if (sink) error = sink(data, size);
    if (error != 0) {
      out.result = {CodecStatus::WriteFailed, error};
      return false;
    }
  }
  if (size < r.want) {
    if (!toEnd) out.result = {CodecStatus::InputChanged, 0};
    return false;
  }
  return !r.final;
}

}  // namespace

PumpResult PumpPayload(int fd, std::uint64_t expected, Direction direction,
                       std::uint32_t key, const ChunkSink& sink) {
  return PumpPayload(fd, expected, direction, key, sink, {});
}

PumpResult PumpPayload(int fd, std::uint64_t expected, Direction direction, std::uint32_t key,
                       const ChunkSink& sink, const LastChunkSink& lastSink) {
  PumpResult out;
  PayloadTransform transform(direction, key);
  const bool toEnd = expected == kReadToEnd;

  if (WorthReadingAhead(fd, expected)) {
    ReadAhead ahead(fd, expected);
    if (ahead.Start()) {
      for (;;) {
        std::uint8_t* data = nullptr;
        const ReadRecord& r = ahead.Take(data);
        const bool more = Consume(r, data, toEnd, transform, sink, lastSink, out);
        ahead.Release();
        if (!more) return out;
      }
    }
  }

  ChunkReader reader(fd, expected);
  const WorkBuffer buffer(ThreadWorkBuffers::kFirstChunk, kChunkSize);
  std::uint8_t* const chunk = buffer.data();
  while (Consume(reader.Next(chunk), chunk, toEnd, transform, sink, lastSink, out)) {
  }
  return out;
}

}  // namespace cfgcodec
