// The edit subcommand: FILE decoded into a private temporary file, the user's
// editor run on it, and the text encoded back over FILE when the editor saved
// a change. An edit is never lost: the temporary file goes only once its text
// is safely in FILE or was never changed, and every failure after the editor
// started names the file that keeps it. FILE is written only when the text
// changed, and never over a change someone else made while it was edited.
#include "Edit.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Editor.h"
#include "ExitStatus.h"
#include "FileText.h"
#include "MemoryGuard.h"
#include "Messages.h"
#include "cfgcodec/file/Operations.h"
#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/SystemError.h"

namespace cfgcodec {

namespace {

constexpr char kTemporaryPrefix[] = "cfgcodec-edit-";
// Editors colour the text by this.
constexpr char kTemporarySuffix[] = ".ini";
// Room enough to recognise the file, short of any file system's name limit.
constexpr std::size_t kNameLengthInTemporary = 64;

// FILE as it stood on disk: its exact bytes, or nothing at its name, and
// which file that was.
struct OnDisk {
  bool present = false;
  std::vector<std::uint8_t> bytes;
  TargetExpectation seen;
  // The same text; the file itself may have been rewritten with it.
  bool SameText(const OnDisk& other) const { return present == other.present && bytes == other.bytes; }
};

std::optional<CliFailure> ReadOnDisk(const std::string& path, OnDisk& state) {
  state = {};
  const CodecResult read = ReadWholeFile(path.c_str(), state.bytes, &state.seen);
  if (read.ok()) {
    state.present = true;
    return std::nullopt;
  }
  state.seen = {};
  if (read.status == CodecStatus::InputUnreadable && IsMissingFileError(read.systemError)) return std::nullopt;
  return CliFailure{path, DescribeCodecResult(read)};
}

// FILE's base name as the temporary file's name carries it: characters that
// shells, editors or other systems treat specially become '_', and a long
// name is cut where no UTF-8 character is split.
std::string NameForTemporary(const std::string& path) {
  const std::string_view base = platform::NamePart(path);
  // Printable() leaves exactly the names that are clean UTF-8 as they are.
  const bool cleanText = Printable(base) == base;
  std::string name;
  for (const char c : base) {
    const auto byte = static_cast<unsigned char>(c);
    const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_' || c == '+' || c == '@' || c == ',';
    name += ascii || (cleanText && byte >= 0x80) ? c : '_';
  }
  if (name.size() > kNameLengthInTemporary) {
    std::size_t cut = kNameLengthInTemporary;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name.empty() ? "file" : name;
}

// The private temporary file. Its owner removes it on the way out unless told
// to keep it: from the editor's start on it may hold the only copy of an edit.
class TemporaryEdit {
 public:
  explicit TemporaryEdit(std::string path) : path_(std::move(path)) {}
  ~TemporaryEdit() {
    if (!keep_) RemovePrivateTextFile(path_);
  }
  TemporaryEdit(const TemporaryEdit&) = delete;
  TemporaryEdit& operator=(const TemporaryEdit&) = delete;

  const std::string& path() const { return path_; }
  void Keep() { keep_ = true; }
  // Removes it now; false with the system's error code in `error`.
  bool Remove(int& error) {
    keep_ = true;
    const CodecResult removed = RemovePrivateTextFile(path_);
    error = removed.systemError;
    return removed.ok();
  }
  std::string KeptNote() const { return "Your edit is kept in " + path_; }

 private:
  std::string path_;
  bool keep_ = false;
};

std::string Quoted(const std::string& program) { return "the editor '" + program + "'"; }

// How the editor ended, when that was not a success.
std::string DescribeEnd(const EditorCommand& editor, const EditorOutcome& outcome) {
  switch (outcome.kind) {
    case EditorOutcome::Kind::Exited: {
      // Windows reports crashes as large exit codes, NTSTATUS values in hex.
      char status[24];
      std::snprintf(status, sizeof status, outcome.status > 255 ? "0x%08X" : "%u", outcome.status);
      return Quoted(editor.program) + " exited with status " + status;
    }
    case EditorOutcome::Kind::Signalled:
      return Quoted(editor.program) + " was ended by signal " + std::to_string(outcome.status);
    case EditorOutcome::Kind::Unknown:
      return "how " + Quoted(editor.program) + " ended is unknown (" + platform::SystemErrorText(outcome.error) + ")";
    case EditorOutcome::Kind::NotStarted:
      break;
  }
  return "cannot start " + Quoted(editor.program) + ": " + platform::SystemErrorText(outcome.error);
}

// The temporary file held nothing that is not in FILE: it goes, and `status`
// stands unless it cannot go, which would leave the decoded text behind.
int Discard(TemporaryEdit& edit, std::ostream& err, int status) {
  int error = 0;
  if (edit.Remove(error)) return status;
  ReportFailure(err, {edit.path(), "cannot remove this temporary copy of the text: " + platform::SystemErrorText(error)});
  return kExitFailure;
}

int Edit(const EditRequest& request, std::ostream& err) {
  const std::string& path = request.path;

  // Everything that can be refused is refused before a temporary file exists.
  const EditorChoice choice = ChooseEditor();
  std::string problem;
  const std::optional<EditorCommand> editor = ParseEditorCommand(choice.text, problem);
  if (!editor) {
    ReportFailure(err, {choice.variable, problem});
    return kExitFailure;
  }

  OnDisk before;
  if (const std::optional<CliFailure> failure = ReadOnDisk(path, before)) {
    ReportFailure(err, *failure);
    return kExitFailure;
  }
  std::vector<std::uint8_t> text;
  if (before.present) {
    const CodecResult decoded = DecodeBytes(before.bytes, request.key, text);
    if (decoded.status == CodecStatus::NotEncoded) {
      ReportFailure(err, {path, "not an encoded configuration file; edit it directly, or encode it first"});
      return kExitFailure;
    }
    if (!decoded.ok()) {
      ReportFailure(err, {path, DescribeCodecResult(decoded)});
      return kExitFailure;
    }
  } else if (!ParentFolderExists(path)) {
    ReportFailure(err, {path, "cannot be created: the folder it would be in does not exist"});
    return kExitFailure;
  }

  std::string made;
  if (const CodecResult created =
          CreatePrivateTextFile(kTemporaryPrefix + NameForTemporary(path) + "-", kTemporarySuffix, text, made);
      !created.ok()) {
    ReportFailure(err, {created.path, "cannot create a temporary file to edit in: " +
                                          platform::SystemErrorText(created.systemError)});
    return kExitFailure;
  }
  TemporaryEdit edit(std::move(made));

  const EditorOutcome outcome = RunEditor(*editor, edit.path());
  if (outcome.kind == EditorOutcome::Kind::NotStarted) {
    ReportProblem(err, DescribeEnd(*editor, outcome));
    return kExitFailure;  // nothing was edited: the temporary file goes
  }
  edit.Keep();

  std::vector<std::uint8_t> edited;
  const CodecResult readBack = ReadWholeFile(edit.path().c_str(), edited);
  const std::string ending = outcome.succeeded() ? "" : DescribeEnd(*editor, outcome) + "; ";
  if (!readBack.ok()) {
    const bool gone = readBack.status == CodecStatus::InputUnreadable && IsMissingFileError(readBack.systemError);
    ReportFailure(err, {path, ending + (gone ? "the temporary file " + edit.path() + " is gone; nothing saved"
                                             : "cannot read the edited text in " + edit.path() + " (" +
                                                   DescribeCodecResult(readBack) + "); not saved. " +
                                                   edit.KeptNote())});
    return kExitFailure;
  }
  const bool changed = edited != text;
  if (!outcome.succeeded()) {
    if (!changed) {
      ReportFailure(err, {path, ending + "nothing saved"});
      return Discard(edit, err, kExitFailure);
    }
    ReportFailure(err, {path, ending + "not saved. " + edit.KeptNote()});
    return kExitFailure;
  }
  // An editor that returned at once looks the same: nothing to do either way.
  if (!changed) return Discard(edit, err, kExitSuccess);

  // Someone else may have written FILE meanwhile (another edit, a set, an
  // encode): theirs is not overwritten. This look names what changed; the
  // write below checks again, under the file's lock, that FILE is still the
  // file read before the editor started, so nothing landing in between is
  // overwritten either.
  OnDisk now;
  if (std::optional<CliFailure> failure = ReadOnDisk(path, now)) {
    failure->reason += "; not overwritten. " + edit.KeptNote();
    ReportFailure(err, *failure);
    return kExitFailure;
  }
  if (!now.SameText(before)) {
    ReportFailure(err, {path, std::string(before.present && !now.present ? "removed" : "changed on disk") +
                                  " while it was edited; not overwritten. " + edit.KeptNote()});
    return kExitFailure;
  }
  bool changedMeanwhile = false;
  if (std::optional<CliFailure> failure = WriteFileText(path, edited, TextForm::Encoded, request.key,
                                                        request.durability, &before.seen, &changedMeanwhile)) {
    if (changedMeanwhile) failure->reason = "changed on disk while it was edited; not overwritten";
    failure->reason += (changedMeanwhile ? ". " : "; not saved. ") + edit.KeptNote();
    ReportFailure(err, *failure);
    return kExitFailure;
  }
  return Discard(edit, err, kExitSuccess);
}

}  // namespace

int RunEdit(const EditRequest& request, std::ostream& err) {
  // The text is held whole: a file too large for memory fails with one line.
  return WithinMemory(err, InputDisplayName(request.path), [&] { return Edit(request, err); });
}

}  // namespace cfgcodec
