// The file layer's operations for the programs over it (the command line, the
// windows, the C library): open an operation's input, as named or as found in
// a walked folder; tell its form by its first bytes; decide whether the skip
// options leave it alone; transform it into an output written completely but
// not yet in place; and commit a group of such outputs together. Every call
// gives a CodecResult; no exception leaves it, and nothing here prints, reads
// the environment or touches other process-wide state. Descriptors, handles
// and the layer's internals stay behind these types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/format/Format.h"

namespace cfgcodec {

struct InputFile;
class InputRoot;
class ReplacingFile;
class TextOutputFile;

// Receives a text or a payload chunk by chunk, in order; returns 0, or the
// system's error code of a failure, which stops the pass.
using ChunkSink = std::function<int(const std::uint8_t* data, std::size_t size)>;

// What a configuration file's text is stored as.
enum class TextForm { Plain, Encoded };

struct TextPass {
  CodecResult result;
  TextForm form = TextForm::Plain;  // known once the start is read
};

// A file replaced safely by text written piece by piece, in a chosen form:
// encoded on the way, its header's checksum filled in at the end. Destroying
// it before CommitText() leaves the file as it was.
class TextOutput {
 public:
  TextOutput();
  TextOutput(TextOutput&&) noexcept;
  TextOutput& operator=(TextOutput&&) noexcept;
  ~TextOutput();

  // Opens the temporary file beside `path`: an existing file keeps its
  // owner, mode and the rest when it is replaced. Errors as any output's
  // (OutputUnwritable and the like, with the system's error and the path).
  CodecResult Open(const char* path, TextForm form, std::uint32_t key, Durability durability);
  // The commit replaces the file only if it is still what `seen` says.
  // After Open.
  void Expect(const TargetExpectation& seen);
  // The next piece of the text: 0, or the system's error code (a ChunkSink).
  int Write(const std::uint8_t* data, std::size_t size);

 private:
  friend struct OperationsAccess;
  std::unique_ptr<TextOutputFile> file_;
};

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

// A folder a person named for a walk, held open: the files found below it
// are opened from it (OpenedInput::OpenBeneath), so that whatever someone
// puts in the place of the folders between after the walk cannot lead
// elsewhere. On Windows only its name is kept.
class WalkedFolder {
 public:
  WalkedFolder();
  WalkedFolder(WalkedFolder&&) noexcept;
  WalkedFolder& operator=(WalkedFolder&&) noexcept;
  ~WalkedFolder();

  // Opens the folder at `path`, following links: it was named. Success, or
  // InputUnreadable with the system's error and the path.
  CodecResult Open(const std::string& path);
  const std::string& path() const;

 private:
  friend struct OperationsAccess;
  std::unique_ptr<InputRoot> root_;
};

// An operation's input: a regular file, open for reading and measured.
class OpenedInput {
 public:
  OpenedInput();
  OpenedInput(OpenedInput&&) noexcept;
  OpenedInput& operator=(OpenedInput&&) noexcept;
  ~OpenedInput();

  // The file a person named, by its name: InputUnreadable (with the
  // system's error), InputNotRegular, InputSizeUnknown or InputDeviceName
  // when it cannot be an input.
  CodecResult Open(const char* path);
  // A file found in a walked folder, by its path below it (no "." or ".."
  // parts), reached through no symbolic link: InputThroughLink when one
  // stands on the way, unless it is the file itself and `followLastLink`.
  CodecResult OpenBeneath(const WalkedFolder& folder, const char* relative, bool followLastLink);
  // A file read to be written back (set, unset, edit, a merge): the read
  // meets no rewrite of ours half done, and `identity` is the version read
  // (OpenCodecInputToRewrite).
  CodecResult OpenToRewrite(const char* path, platform::FileIdentity& identity);

  bool isOpen() const;
  // Its size when it was opened.
  std::uint64_t size() const;

 private:
  friend struct OperationsAccess;
  std::unique_ptr<InputFile> file_;
};

// One pass over the opened input's text from its start, decoded with `key`
// when it starts with the signature, as it is otherwise, handed to `sink`
// chunk by chunk; the input's size bounds it. An encoded file's checksum is
// known only at its end, so `sink` sees the text before it is proven: what it
// did counts only when the result is ok (HeaderTruncated, ChecksumMismatch,
// InputChanged and read errors otherwise).
TextPass PassText(OpenedInput& input, std::uint32_t key, const ChunkSink& sink);
// The same over a stream, to its end.
TextPass PassText(Stream input, std::uint32_t key, const ChunkSink& sink);

// The opened input's text to `sink` only once it is known sound: a plain
// file in one pass, an encoded one after a first pass has proven its
// checksum, so nothing of a damaged file reaches `sink`.
CodecResult EmitSoundText(OpenedInput& input, std::uint32_t key, const ChunkSink& sink);

// The same for a stream: plain text passes straight through; an encoded
// stream is first spooled to an unnamed temporary file (SpoolFailed when none
// can be kept).
CodecResult EmitSoundStreamText(Stream input, std::uint32_t key, const ChunkSink& sink);

// Writes what `output` holds, completes its header and puts it in place of
// the file `input` was read from, closing the input first (see CommitOutput).
CodecResult CommitText(TextOutput& output, OpenedInput& input);

// Puts the input back at its start, for a second reader: InputUnreadable
// when it cannot be.
CodecResult RewindInput(OpenedInput& input);

// What a file's first bytes say it is: Encoded when they are the signature.
enum class InputForm { Plain, Encoded };

// The form of the file at `path`, from its first bytes; the open is the test
// of "readable": InputUnreadable when it cannot be opened. Never waits for a
// writer (a FIFO without one reads as empty, so Plain).
CodecResult SniffFileForm(const char* path, InputForm& form);

// The options that leave an input alone instead of failing on it or
// rewriting it.
struct SkipRules {
  bool skipPlain = false;    // decoding: a file that is not encoded
  bool skipEncoded = false;  // encoding: a file that is already a sound encoded file
};

enum class InputDecision {
  Transform,  // write its output
  LeftAlone,  // a skip option leaves it as it is
  Refused,    // it cannot be done; the result says why
};

// The skip rule, for an input open for the operation. What is read to tell
// is read again by the transform; `why` says why when it cannot be
// (Refused). Decoding without skipPlain reads nothing here: the transform
// judges the header itself.
InputDecision DecideInput(Direction direction, const SkipRules& rules, OpenedInput& input, CodecResult& why);

// The same rule for a file known by its name only, before an operation opens
// it: true when a skip option leaves it alone. A file that cannot be read is
// not left alone; the operation then says why.
bool LeavesFileAlone(Direction direction, const SkipRules& rules, const char* path);

// Whether a transform's failure is one the skip rules excuse after all: a
// file that stopped being encoded between the look and the read.
bool ExcusedBySkipRules(const SkipRules& rules, const CodecResult& failure);

// What a transform of `input` would refuse before writing anything, for a
// dry run after DecideInput said Transform: decoding, a file that does not
// start with the signature (NotEncoded) or cannot be read. Success otherwise.
CodecResult PredictTransform(Direction direction, OpenedInput& input);

// Whether a named output stands, of any type, without following a link.
bool OutputPresent(const char* path);

// Whether the folder that `path` would be created in exists (following
// links: a person named it).
bool ParentFolderExists(const std::string& path);

// Where and how an output is written.
struct OutputRequest {
  Direction direction = Direction::Encode;
  const char* outputPath = nullptr;
  std::uint32_t key = 0;
  Durability durability = Durability::Durable;
};

// How many files the process may hold open at once, and making room for
// `count` of them in its table now, while a program has one thread, rather
// than under its workers (platform/Files.h says why).
std::size_t OpenFileLimit();
void ReserveDescriptors(std::size_t count);

// A new file of its owner's only in the user's temporary folder, under a
// fresh name "<prefix>XXXXXX<suffix>", holding `content`: its path in `path`.
// On failure nothing is left behind, and the result names the folder.
CodecResult CreatePrivateTextFile(const std::string& prefix, const std::string& suffix,
                                  std::span<const std::uint8_t> content, std::string& path);

// Removes a file CreatePrivateTextFile made: OutputNotWritable with the
// system's error and the path when it cannot.
CodecResult RemovePrivateTextFile(const std::string& path);

// Reads up to `size` bytes of the stream, as many as come before its end:
// the count in `got`, or InputUnreadable with the system's error.
CodecResult ReadFromStream(Stream input, void* buffer, std::size_t size, std::size_t& got);

// Writes all `size` bytes to the stream: WriteFailed with the system's error
// (in the file layer's error space, which SystemErrorText words) otherwise.
CodecResult WriteToStream(Stream output, const void* data, std::size_t size);

// An output written completely to its temporary file but not yet in place:
// the steps of a commit one by one, for a caller that commits many files
// together (CommitGroup) and so flushes them side by side and each folder
// once. Destroying it before Publish() leaves the output as it was.
class PendingOutput {
 public:
  PendingOutput();
  PendingOutput(PendingOutput&&) noexcept;
  PendingOutput& operator=(PendingOutput&&) noexcept;
  ~PendingOutput();

  // Whether PrepareOutput completed it and no step of its commit failed.
  bool prepared() const { return prepared_; }
  // Starts writing the new content to the disk without waiting for it.
  void StartFlush();
  // The new content to the disk (nothing without durability).
  CodecResult FlushData();
  // Puts it in place, by rename or in place (see ReplacingFile.h).
  CodecResult Publish();
  // The folder whose entry changed and must be flushed once Publish() of
  // every output in it returned; empty when none needs it.
  std::string FolderToFlush() const;
  // The size of the input read for it.
  std::uint64_t inputSize() const { return inputSize_; }

 private:
  friend struct OperationsAccess;
  std::unique_ptr<ReplacingFile> file_;
  std::uint64_t inputSize_ = 0;
  bool prepared_ = false;
};

// The whole transform of `input` into its output's temporary file, up to the
// commit; `pending` then holds the complete output, its data's writeback
// started. `input` is closed before this returns.
CodecResult PrepareOutput(const OutputRequest& request, OpenedInput& input, PendingOutput& pending);

// The whole transform of `input` into a new file at the output's name, put
// in place only if nothing stands there still: OutputChanged when something
// appeared meanwhile, which is left as it is. Durable as the request says.
CodecResult TransformToNewFile(const OutputRequest& request, OpenedInput& input);

// Runs task(0) ... task(count - 1), on as many threads as the caller has for
// it, and returns when all have.
using RunEach = std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;

// How a group is committed and what is told of it.
struct GroupCommit {
  RunEach flush;    // flushing new files' data: they only wait for the disk, so many at once
  RunEach publish;  // renames and folder flushes
  // Once for each prepared output: Success when it is in place.
  std::function<void(std::size_t index, const CodecResult& result)> outputDone;
  // A folder whose new names could not be flushed; the result's path names it.
  std::function<void(const CodecResult& result)> folderFailed;
};

// Commits the prepared outputs of a group: flushes their data side by side,
// puts each in place, then flushes each folder that got new names once.
// Outputs that are not prepared are passed over.
void CommitGroup(std::span<PendingOutput> outputs, const GroupCommit& commit);

}  // namespace cfgcodec
