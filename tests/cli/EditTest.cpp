// cfgcodec edit as users run it, on every system, with a fake editor in
// VISUAL: what the editor saves is encoded back (and nothing is written when
// nothing changed), refused files never reach an editor, an edit that cannot
// be saved stays in its temporary file and the message names it, and the
// editor is the one VISUAL, EDITOR or the system names. POSIX-only cases
// (the shell's quoting, signals, file modes, inodes) are in EditPosixTest.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "EditSupport.h"
#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

namespace {

// Ends in a newline, so text the fake editor appends starts a line of its own: "append:Extra=1\n"
// turns it into exactly kText + "Extra=1\n", which is what the cases below expect.
constexpr char kText[] = "[Board]\nName=X1\n";

// The tests compare FILE with this byte for byte, so they need cfgcodec to write exactly what the
// library encodes for the same text and key. The key is a parameter because one case runs with the
// built-in key instead of kKey.
Bytes Encoded(const std::string& text, std::uint32_t key) { return LibraryEncode(ToBytes(text), key); }

// The temporary file's name: FILE's base name between a fixed start and a
// random part of six, ending in .ini.
void ExpectTemporaryName(const std::string& path, const std::string& folder, const std::string& base) {
  const std::filesystem::path p(path);
  EXPECT_EQ(p.parent_path(), std::filesystem::path(folder)) << path;
  const std::string name = p.filename().string();
  const std::string start = "cfgcodec-edit-" + base + "-";
  // Six for the random part, whose characters are not checked, and four for ".ini": for
  // "device.cfg" the start is 25 characters and the whole name 35. The length has to be asserted
  // first, as taking the last four characters of a shorter name would throw. A failure here leaves
  // only this helper; the calling test goes on.
  ASSERT_EQ(name.size(), start.size() + 6 + 4) << name;
  EXPECT_EQ(name.substr(0, start.size()), start) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".ini") << name;
}

// One run of the editor that ends with status 0. The optional texts keep two states apart: "" is a
// FILE that exists and holds the encoding of an empty text, while nullopt is no FILE at all.
struct SaveCase {
  const char* name;
  std::optional<std::string> initial;  // FILE's text, encoded with `key`; nullopt: no FILE
  std::string action;
  std::optional<std::string> expected;  // FILE's text afterwards; nullopt: still no FILE
  std::vector<std::string> options;
  std::map<std::string, std::string> env;
  // Must be the key that `options` or `env` leads cfgcodec to use, since the test encodes both the
  // initial and the expected FILE with it. A case that names no key there needs
  // BuiltInScrambleKey().
  std::uint32_t key;
};

// Each case goes through a whole round: encode the initial text, run the editor, check what the
// editor was given, then compare FILE with the encoding of the expected text. All cases are silent
// successes, including those where the editor saves nothing.
TEST(EditSave, TheSavedTextIsEncodedBackAndAnUnchangedOneWritesNothing) {
  const SaveCase cases[] = {
      {"appended line, --key", kText, "append:Extra=1\n", std::string(kText) + "Extra=1\n", {"--key", kKeyText}, {}, kKey},
      {"replaced text, CFGCODEC_KEY", kText, "replace:[New]\nA=b\n", "[New]\nA=b\n", {}, {{"CFGCODEC_KEY", kKeyText}}, kKey},
      {"built-in key", kText, "append:Extra=1\n", std::string(kText) + "Extra=1\n", {}, {}, BuiltInScrambleKey()},
      {"text emptied", kText, "replace:", "", {"--key", kKeyText}, {}, kKey},
      {"empty text filled", "", "append:[S]\n", "[S]\n", {"--key", kKeyText}, {}, kKey},
      {"nothing saved", kText, "none", kText, {"--key", kKeyText}, {}, kKey},
      {"the same text saved again", kText, std::string("replace:") + kText, kText, {"--key", kKeyText}, {}, kKey},
      {"missing FILE, text saved", std::nullopt, "append:[S]\nA=1\n", "[S]\nA=1\n", {"--key", kKeyText}, {}, kKey},
      {"missing FILE, nothing saved", std::nullopt, "none", std::nullopt, {"--key", kKeyText}, {}, kKey},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditScene scene;
    if (c.initial) WriteBytes(scene.file, Encoded(*c.initial, c.key));
    const RunResult r = scene.Edit(c.action, c.env, c.options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The editor got the decoded text in a private temporary file.
    const EditorRecord record = scene.Record();
    // Without a record the fields read below say nothing about the run. This ends the whole test,
    // so later cases are not tried after such a failure.
    ASSERT_TRUE(record.present);
    // A missing FILE reaches the editor as an empty text, just as an encoded empty one does.
    EXPECT_EQ(record.content, c.initial.value_or(""));
    EXPECT_EQ(record.args, std::vector<std::string>{});
    ExpectTemporaryName(record.file, scene.temporary, "device.cfg");
    if (c.expected) {
      ASSERT_TRUE(std::filesystem::exists(scene.file));
      // For an unchanged text this shows only that the bytes are the same; that FILE was not even
      // rewritten is checked through its inode and times in EditPosixTest.cpp.
      EXPECT_EQ(ReadBytes(scene.file), Encoded(*c.expected, c.key));
    } else {
      // Closing the editor on a missing FILE without saving must not create an empty one.
      EXPECT_FALSE(std::filesystem::exists(scene.file));
    }
    // Nothing of the text is left anywhere.
    EXPECT_EQ(EntriesText(scene.Left()), "");
    EXPECT_EQ(EntriesText(FolderEntries(scene.work)), "");
  }
}

// The fake editor would append a line and leave a record if it were started, so a missing record
// and an untouched FILE together show that the refusal came first.
TEST(EditRefusal, FilesThatCannotBeEditedNeverReachAnEditor) {
  Bytes damaged = Encoded(kText, kKey);
  // Flipping one bit of the last byte leaves the header as it was, so the file is still taken for
  // an encoded one and is refused for its checksum, not as plain text.
  damaged.back() ^= 0x20;
  struct Case {
    const char* name;
    std::string fileName;
    std::optional<Bytes> content;  // nullopt: a folder stands at FILE
    std::string reason;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"plain text", "device.cfg", ToBytes(kText),
       "not an encoded configuration file; edit it directly, or encode it first", {"--key", kKeyText}},
      {"checksum mismatch", "device.cfg", damaged, DescribeStatus(CodecStatus::ChecksumMismatch), {"--key", kKeyText}},
      {"header truncated", "device.cfg", Bytes{0x8A, 0xC3, 0x01}, DescribeStatus(CodecStatus::HeaderTruncated), {}},
      {"a folder", "device.cfg", std::nullopt, DescribeStatus(CodecStatus::InputNotRegular), {}},
      {"no folder to create it in", "missing/device.cfg", Bytes{},
       "cannot be created: the folder it would be in does not exist", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditScene scene(c.fileName);
    // Worked out before the run and used again after it. For "missing/device.cfg" it is false: the
    // case's empty content is never written, and FILE must still not exist at the end. Asking
    // again after the run would hide a folder that the run itself had made.
    const bool folderExists = std::filesystem::exists(std::filesystem::path(scene.file).parent_path());
    if (!c.content)
      std::filesystem::create_directory(scene.file);
    else if (folderExists)
      WriteBytes(scene.file, *c.content);
    const RunResult r = scene.Edit("append:Lost=1\n", {}, c.options);
    EXPECT_EQ(r.status, 1);
    // The whole of standard error is compared, so a refusal is one line with FILE's path and the
    // reason, and nothing else.
    EXPECT_EQ(r.err, "cfgcodec: " + scene.file + ": " + c.reason + "\n");
    EXPECT_FALSE(scene.Record().present) << "the editor ran";
    if (!c.content)
      EXPECT_TRUE(std::filesystem::is_directory(scene.file));
    else if (folderExists)
      EXPECT_EQ(ReadBytes(scene.file), *c.content);
    else
      EXPECT_FALSE(std::filesystem::exists(scene.file));
    EXPECT_EQ(EntriesText(scene.Left()), "");
  }
}

// The scoped enum lets an enumerator be called Bytes beside the type Bytes, which this file also
// uses.
enum class After { Missing, Folder, Bytes };

// Two things happen in one run: `action` is done to the temporary file, and `otherAction` to
// another path while the edit is open. The rest of the fields say what must be left of both.
struct KeepCase {
  const char* name;
  std::string fileName;
  bool exists;                // FILE holds kText, encoded, at the start
  std::string action;         // the fake editor's
  std::string otherAction;    // what happens to `other` meanwhile
  std::string other;          // relative to the scene's folder; empty: FILE
  // Only a part of the message, looked for anywhere in it, because the line also holds paths that
  // differ from run to run.
  std::string reason;         // in the message
  std::string edit;           // the temporary file's text afterwards
  After after;                // FILE afterwards
  std::string afterBytes;     // ... when After::Bytes; empty: as it was
};

TEST(EditKeep, AnEditThatCannotBeSavedStaysInItsTemporaryFileWhichTheMessageNames) {
  const std::string mine = std::string(kText) + "Mine=1\n";
  const KeepCase cases[] = {
      {"the editor failed after a change", "device.cfg", true, "fail:3", "", "", "the editor '" + FakeEditorPath() +
       "' exited with status 3; not saved.", std::string(kText) + "edited, then failed\n", After::Bytes, ""},
      {"FILE changed meanwhile", "device.cfg", true, "append:Mine=1\n", "write:[Other]\n", "",
       "changed on disk while it was edited; not overwritten.", mine, After::Bytes, "[Other]\n"},
      {"FILE created meanwhile", "device.cfg", false, "append:Mine=1\n", "write:[Other]\n", "",
       "changed on disk while it was edited; not overwritten.", "Mine=1\n", After::Bytes, "[Other]\n"},
      {"FILE removed meanwhile", "device.cfg", true, "append:Mine=1\n", "remove", "",
       "removed while it was edited; not overwritten.", mine, After::Missing, ""},
      {"FILE replaced by a folder meanwhile", "device.cfg", true, "append:Mine=1\n", "folder", "",
       std::string(DescribeStatus(CodecStatus::InputNotRegular)) + "; not overwritten.", mine, After::Folder, ""},
      {"FILE's folder removed: the write fails", "sub/device.cfg", false, "append:Mine=1\n", "remove", "sub",
       "; not saved.", "Mine=1\n", After::Missing, ""},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditScene scene(c.fileName);
    // Makes "sub" for the case that needs it; where FILE lies directly in the scene's folder there
    // is nothing to make.
    std::filesystem::create_directories(std::filesystem::path(scene.file).parent_path());
    const Bytes initial = Encoded(kText, kKey);
    if (c.exists) WriteBytes(scene.file, initial);
    std::map<std::string, std::string> env;
    if (!c.otherAction.empty()) {
      // With "sub" as `other`, the folder goes and not FILE, which was missing from the start and
      // still is. FILE therefore shows no change, and the failure expected is that of the write
      // ("not saved"), not the "not overwritten" of a conflict.
      env["CFGCODEC_FAKE_EDITOR_OTHER"] = c.other.empty() ? scene.file : scene.dir.file(c.other);
      env["CFGCODEC_FAKE_EDITOR_OTHER_ACTION"] = c.otherAction;
    }
    const RunResult r = scene.Edit(c.action, env, {"--key", kKeyText});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    const std::string kept = KeptPath(r.err);
    ASSERT_NE(kept, "") << r.err;
    ExpectTemporaryName(kept, scene.temporary, "device.cfg");
    ASSERT_TRUE(std::filesystem::is_regular_file(kept)) << kept;
    EXPECT_EQ(TextOf(kept), c.edit);
    // The kept edit is the only thing in the temporary folder, with no second copy or working file
    // beside it.
    EXPECT_EQ(scene.Left().size(), 1u) << EntriesText(scene.Left());
    switch (c.after) {
      case After::Missing: EXPECT_FALSE(std::filesystem::exists(scene.file)); break;
      case After::Folder: EXPECT_TRUE(std::filesystem::is_directory(scene.file)); break;
      case After::Bytes:
        // The other writer's text is expected as plain bytes, "[Other]\n" unencoded, since the
        // fake editor puts it there directly. Anything encoded here would mean that cfgcodec had
        // written over it.
        EXPECT_EQ(ReadBytes(scene.file), c.afterBytes.empty() ? initial : ToBytes(c.afterBytes));
        break;
    }
  }
}

// The counterpart of the "fail:3" case above: there the text had changed and is kept, here there
// is no edit to lose, so the temporary file goes and the message names none.
TEST(EditEditorFailure, AnEditorThatChangedNothingLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::string visual;
    std::string action;
    std::string message;  // the whole message, given FILE's path
  };
  TempDir elsewhere;
  // Never created, so starting it fails. Its spaces need the quoting of EditorCommandText, without
  // which the command would name a shorter path and the message would differ.
  const std::string missing = elsewhere.file("no such editor");
  const Case cases[] = {
      {"exited non-zero without a change", EditorCommandText(FakeEditorPath()), "failonly:4",
       ": the editor '" + FakeEditorPath() + "' exited with status 4; nothing saved\n"},
      {"not found", EditorCommandText(missing), "append:Lost=1\n",
       "cannot start the editor '" + missing + "': " + OpenFailureText(missing) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditScene scene;
    const Bytes initial = Encoded(kText, kKey);
    WriteBytes(scene.file, initial);
    const RunResult r = scene.Edit(c.action, {{"VISUAL", c.visual}}, {"--key", kKeyText});
    EXPECT_EQ(r.status, 1);
    // A message that begins with a colon is about FILE and gets its path in front, giving
    // "cfgcodec: <FILE>: the editor ..."; the one about starting the editor follows "cfgcodec: "
    // directly.
    const std::string subject = c.message.front() == ':' ? scene.file : "";
    EXPECT_EQ(r.err, "cfgcodec: " + subject + c.message);
    EXPECT_EQ(ReadBytes(scene.file), initial);
    EXPECT_EQ(EntriesText(scene.Left()), "");
  }
}

TEST(EditEditorChoice, VisualThenEditorThenTheSystemsOwnWithTheirArguments) {
  // Shared by all cases. On POSIX the system's own editor is copied in here as "vi", and copy_file
  // fails when the target exists, so only one case may leave both variables empty.
  TempDir tools;
  // A program path with a space, and the system's own editor, both the fake.
  const std::filesystem::path spaced = tools.path() / "fake editor dir";
  std::filesystem::create_directory(spaced);
  const std::string spacedEditor = (spaced / ProgramFileName("fake editor")).string();
  std::filesystem::copy_file(FakeEditorPath(), spacedEditor);
  // Both variables run the same program, so the argument in its record is what tells which of them
  // was used.
  const std::string visual = EditorCommandText(FakeEditorPath(), {"--from-visual"});
  const std::string editor = EditorCommandText(FakeEditorPath(), {"--from-editor"});
  struct Case {
    const char* name;
    std::string visual;
    std::string editor;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"a quoted path with a space, and arguments", EditorCommandText(spacedEditor, {"--wait", "a b"}), "",
       {"--wait", "a b"}},
      {"VISUAL wins over EDITOR", visual, editor, {"--from-visual"}},
      {"an empty VISUAL counts as unset", "", editor, {"--from-editor"}},
      {"neither: the system's own", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditScene scene;
    WriteBytes(scene.file, Encoded(kText, kKey));
    // Both are set in every case, even when empty, because the scene's own environment names the
    // fake editor in VISUAL and would otherwise decide the choice.
    std::map<std::string, std::string> env{{"VISUAL", c.visual}, {"EDITOR", c.editor}};
    // Found where the system looks first for a bare name: on the search
    // path, or on Windows in the working folder.
    if (c.visual.empty() && c.editor.empty()) InstallAsSystemEditor(tools.path(), scene, env);
    const RunResult r = scene.Edit("append:Extra=1\n", env, {"--key", kKeyText});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const EditorRecord record = scene.Record();
    ASSERT_TRUE(record.present);
    EXPECT_EQ(record.args, c.args);
    ExpectTemporaryName(record.file, scene.temporary, "device.cfg");
    EXPECT_EQ(ReadBytes(scene.file), Encoded(std::string(kText) + "Extra=1\n", kKey));
  }
}

// Each odd character becomes one underscore, without merging: in "my 'device' $x.cfg" the space
// and quote before "device" give two, and the quote, space and dollar after it give three. The
// base name is cut at 64 bytes.
TEST(EditTemporaryName, FilesBaseNameIsInItWithOddCharactersReplacedAndLongNamesCut) {
  const std::string longName(100, 'n');
  struct Case {
    const char* name;
    std::string fileName;
    std::string inTemporary;
  };
  std::vector<Case> cases{
      {"plain", "device.cfg", "device.cfg"},
      {"spaces and quotes", "my 'device' $x.cfg", "my__device___x.cfg"},
      {"long", longName, longName.substr(0, 64)},
  };
  if (kNonAsciiFileNames) {
    cases.push_back({"UTF-8 kept", "r\xC3\xA9glages.cfg", "r\xC3\xA9glages.cfg"});
    // The leading "x" puts the limit inside a character: 1 + 31 * 2 = 63 bytes fit, and the next
    // two-byte letter would end at 65. The cut must therefore stop at 63, not leave half a letter
    // at 64.
    std::string accented = "x", cut = "x";
    for (int i = 0; i < 40; ++i) accented += "\xC3\xA9";
    for (int i = 0; i < 31; ++i) cut += "\xC3\xA9";
    cases.push_back({"a long UTF-8 name cut between its characters", accented, cut});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditScene scene(c.fileName);
    WriteBytes(scene.file, Encoded(kText, kKey));
    // The editor saves nothing, but it still runs and records the path it was given, which is how
    // the name can be checked after the temporary file is gone.
    const RunResult r = scene.Edit("none", {}, {"--key", kKeyText});
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectTemporaryName(scene.Record().file, scene.temporary, c.inTemporary);
  }
}

}  // namespace
