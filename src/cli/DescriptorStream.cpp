// The descriptor-backed output stream of the command line.
#include "DescriptorStream.h"

#include "cfgcodec/file/Operations.h"

namespace cfgcodec {

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool DescriptorBuffer::Drain() {
  if (error_ != 0) return false;
  const auto pending = static_cast<std::size_t>(pptr() - pbase());
  if (pending == 0) return true;
  // The codec's own error space, so that SystemErrorText words it on every
  // system (errno here, what the Windows file layer reports there).
  if (const CodecResult r = WriteToStream(Stream::FromNative(fd_), pbase(), pending); !r.ok()) {
    error_ = r.systemError;
    return false;
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return true;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DescriptorBuffer::sync() { return Drain() ? 0 : -1; }

DescriptorStream::DescriptorStream(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

DescriptorStream::~DescriptorStream() { buffer_.pubsync(); }

int StreamWriteError(const std::ostream& stream) {
  const auto* buffer = dynamic_cast<const DescriptorBuffer*>(stream.rdbuf());
  return buffer != nullptr ? buffer->error() : 0;
}

}  // namespace cfgcodec
