// The operations' inputs: walked folders, opened inputs, their form by their
// first bytes, and the skip rule that the batch and its dry run both ask.
#include "cfgcodec/file/Operations.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "OperationsAccess.h"
#include "EncodedHeader.h"
#include "StreamCodec.h"
#include "cfgcodec/platform/FilesystemPaths.h"
#include "cfgcodec/platform/TemporaryFiles.h"

namespace cfgcodec {

WalkedFolder::WalkedFolder() : root_(std::make_unique<InputRoot>()) {}
WalkedFolder::WalkedFolder(WalkedFolder&&) noexcept = default;
WalkedFolder& WalkedFolder::operator=(WalkedFolder&&) noexcept = default;
WalkedFolder::~WalkedFolder() = default;

CodecResult WalkedFolder::Open(const std::string& path) {
  if (root_->Open(path)) return {};
  return {CodecStatus::InputUnreadable, LastSystemError(), path};
}

const std::string& WalkedFolder::path() const { return root_->path(); }

OpenedInput::OpenedInput() : file_(std::make_unique<InputFile>()) {}
OpenedInput::OpenedInput(OpenedInput&&) noexcept = default;
OpenedInput& OpenedInput::operator=(OpenedInput&&) noexcept = default;
OpenedInput::~OpenedInput() = default;

CodecResult OpenedInput::Open(const char* path) { return OpenCodecInput(path, *file_); }

CodecResult OpenedInput::OpenBeneath(const WalkedFolder& folder, const char* relative, bool followLastLink) {
  return OpenCodecInputBeneath(OperationsAccess::Root(folder), relative, followLastLink, *file_);
}

CodecResult OpenedInput::OpenToRewrite(const char* path, platform::FileIdentity& identity) {
  return OpenCodecInputToRewrite(path, *file_, identity);
}

bool OpenedInput::isOpen() const { return file_ && file_->handle.valid(); }

std::uint64_t OpenedInput::size() const { return file_ ? file_->size : 0; }

TextPass PassText(OpenedInput& input, std::uint32_t key, const ChunkSink& sink) {
  InputFile& file = OperationsAccess::File(input);
  return PassText(file.handle.get(), file.size, key, sink);
}

TextPass PassText(Stream input, std::uint32_t key, const ChunkSink& sink) {
  return PassText(static_cast<int>(input.native()), kReadToEnd, key, sink);
}

CodecResult RewindInput(OpenedInput& input) {
  if (SeekFile(OperationsAccess::File(input).handle.get(), 0)) return {};
  return {CodecStatus::InputUnreadable, LastSystemError()};
}

CodecResult EmitSoundText(OpenedInput& input, std::uint32_t key, const ChunkSink& sink) {
  return EmitSoundText(OperationsAccess::File(input), key, sink);
}

CodecResult CommitText(TextOutput& output, OpenedInput& input) {
  return OperationsAccess::File(output).Commit(&OperationsAccess::File(input).handle);
}

namespace {

// The bytes that tell the form: the signature's.
constexpr std::size_t kSniffSize = 2;

InputForm FormOf(const std::uint8_t* start, std::int64_t got) {
  const std::span<const std::uint8_t> bytes(start, static_cast<std::size_t>(got));
  return StartsWithSignature(bytes) ? InputForm::Encoded : InputForm::Plain;
}

// Reads the first bytes of the open input: InputUnreadable when they cannot
// be read. Leaves the position after them.
CodecResult SniffOpenInput(InputFile& file, InputForm& form) {
  std::uint8_t start[kSniffSize];
  const std::int64_t got = ReadFully(file.handle.get(), start, sizeof start);
  if (got < 0) return {CodecStatus::InputUnreadable, LastSystemError()};
  form = FormOf(start, got);
  return {};
}

}  // namespace

CodecResult SniffFileForm(const char* path, InputForm& form) {
  std::uint8_t start[kSniffSize];
  const std::int64_t got = ReadFilePrefix(path, start, sizeof start);
  if (got < 0) return {CodecStatus::InputUnreadable, LastSystemError()};
  form = FormOf(start, got);
  return {};
}

InputDecision DecideInput(Direction direction, const SkipRules& rules, OpenedInput& input, CodecResult& why) {
  InputFile& file = OperationsAccess::File(input);
  bool alone = false;
  if (direction == Direction::Decode && rules.skipPlain) {
    // Unreadable is not plainly plain: the transform then says why.
    InputForm form = InputForm::Encoded;
    alone = SniffOpenInput(file, form).ok() && form == InputForm::Plain;
  } else if (direction == Direction::Encode && rules.skipEncoded) {
    alone = VerifyEncoded(file.handle.get(), file.size).ok();
  } else {
    return InputDecision::Transform;
  }
  if (alone) return InputDecision::LeftAlone;
  if (CodecResult r = RewindInput(input); !r.ok()) {
    why = std::move(r);
    return InputDecision::Refused;
  }
  return InputDecision::Transform;
}

bool LeavesFileAlone(Direction direction, const SkipRules& rules, const char* path) {
  if (direction == Direction::Decode) {
    InputForm form = InputForm::Encoded;
    return rules.skipPlain && SniffFileForm(path, form).ok() && form == InputForm::Plain;
  }
  return rules.skipEncoded && VerifyEncodedFile(path).ok();
}

bool ExcusedBySkipRules(const SkipRules& rules, const CodecResult& failure) {
  return failure.status == CodecStatus::NotEncoded && rules.skipPlain;
}

CodecResult PredictTransform(Direction direction, OpenedInput& input) {
  if (direction != Direction::Decode) return {};
  InputFile& file = OperationsAccess::File(input);
  InputForm form = InputForm::Plain;
  if (CodecResult r = SniffOpenInput(file, form); !r.ok()) return r;
  if (form != InputForm::Encoded) return {CodecStatus::NotEncoded, 0};
  return RewindInput(input);
}

CodecResult CreatePrivateTextFile(const std::string& prefix, const std::string& suffix,
                                  std::span<const std::uint8_t> content, std::string& path) {
  const std::string folder = TemporaryFolder();
  int error = 0;
  std::optional<std::string> made = platform::CreatePrivateFile(folder, prefix, suffix, content, error);
  if (!made) return {CodecStatus::OutputNotWritable, error, folder};
  path = std::move(*made);
  return {};
}

CodecResult RemovePrivateTextFile(const std::string& path) {
  int error = 0;
  if (platform::RemovePrivateFile(path, error)) return {};
  // Called from destructors too: a path that cannot be copied is left out of
  // the result rather than thrown.
  try {
    return {CodecStatus::OutputNotWritable, error, path};
  } catch (const std::bad_alloc&) {
    return {CodecStatus::OutputNotWritable, error};
  }
}

CodecResult ReadFromStream(Stream input, void* buffer, std::size_t size, std::size_t& got) {
  const std::int64_t read = ReadFully(static_cast<int>(input.native()), buffer, size);
  if (read < 0) return {CodecStatus::InputUnreadable, LastSystemError()};
  got = static_cast<std::size_t>(read);
  return {};
}

CodecResult WriteToStream(Stream output, const void* data, std::size_t size) {
  if (WriteFully(static_cast<int>(output.native()), data, size)) return {};
  return {CodecStatus::WriteFailed, LastSystemError()};
}

std::size_t OpenFileLimit() { return platform::OpenFileLimit(); }

void ReserveDescriptors(std::size_t count) { platform::ReserveDescriptors(count); }

bool OutputPresent(const char* path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(platform::PathFromNarrow(path), error));
}

}  // namespace cfgcodec
