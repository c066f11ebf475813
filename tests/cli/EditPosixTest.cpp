// cfgcodec edit on POSIX: VISUAL split as a shell splits words and nothing
// expanded, commands that cannot be split refused, the program looked up along
// PATH as execvp does, the temporary file's mode
// whatever the umask, Ctrl-C left to the editor, an unchanged FILE not even
// rewritten (same inode, same time), and a write-back that fails at a file
// size limit keeping the edit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "EditSupport.h"
#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

namespace {

constexpr char kText[] = "[Board]\nName=X1\n";

Bytes Encoded(const std::string& text) { return LibraryEncode(ToBytes(text), kKey); }

// The fake editor's path in single quotes, then `rest` as written.
std::string Visual(const std::string& rest) { return EditorCommandText(FakeEditorPath()) + rest; }

TEST(EditPosixSplitting, VisualIsSplitAsAShellSplitsWordsWithNothingExpanded) {
  struct Case {
    const char* name;
    std::string rest;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"blanks of any kind and number", " \t--wait   -n\t", {"--wait", "-n"}},
      {"single quotes keep everything", R"( 'a b' '\"$HOME"' '`x`')", {"a b", R"(\"$HOME")", "`x`"}},
      {"double quotes: backslash escapes only \\ \" $ `", R"( "a \"b\" \$c \\ \`d\` \n")",
       {R"(a "b" $c \ `d` \n)"}},
      {"backslash outside quotes", R"( a\ b \'c\" \\)", {"a b", R"('c")", "\\"}},
      {"empty quoted words stay words", R"( '' "" x)", {"", "", "x"}},
      {"adjacent parts make one word", R"( a"b c"'d e'f)", {"ab cd ef"}},
      {"nothing is expanded", " $HOME ~ * $(false) `false` ;", {"$HOME", "~", "*", "$(false)", "`false`", ";"}},
      {"a line continuation vanishes", " a\\\nb \"c\\\nd\"", {"ab", "cd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditScene scene;
    WriteBytes(scene.file, Encoded(kText));
    const RunResult r = scene.Edit("none", {{"VISUAL", Visual(c.rest)}}, {"--key", kKeyText});
    EXPECT_EQ(r.status, 0) << r.err;
    const EditorRecord record = scene.Record();
    ASSERT_TRUE(record.present);
    EXPECT_EQ(record.args, c.args);
  }
}

TEST(EditPosixSplitting, CommandsThatCannotBeSplitAreRefusedBeforeAnythingIsMade) {
  struct Case {
    const char* name;
    std::string variable;
    std::string value;
    std::string reason;
  };
  const Case cases[] = {
      {"open single quote", "VISUAL", Visual(" 'a"), "the editor command has a ' without its closing '"},
      {"open double quote", "VISUAL", Visual(R"( "a\")"), "the editor command has a \" without its closing \""},
      {"only blanks", "VISUAL", " \t ", "the editor command names no program"},
      {"from EDITOR", "EDITOR", Visual(" 'a"), "the editor command has a ' without its closing '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditScene scene;
    const Bytes initial = Encoded(kText);
    WriteBytes(scene.file, initial);
    std::map<std::string, std::string> env{{c.variable, c.value}};
    if (c.variable == "EDITOR") env["VISUAL"] = "";
    const RunResult r = scene.Edit("append:Lost=1\n", env, {"--key", kKeyText});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cfgcodec: " + c.variable + ": " + c.reason + "\n");
    EXPECT_FALSE(scene.Record().present);
    EXPECT_EQ(ReadBytes(scene.file), initial);
    EXPECT_EQ(EntriesText(scene.Left()), "");
  }
}

TEST(EditPosixEditorLookup, AProgramIsLookedUpAsExecvpDoesAndOneThatCannotRunIsNamed) {
  TempDir tools;
  const std::filesystem::path first = tools.path() / "first", second = tools.path() / "second";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  // "ed1" in the first folder may not be run; the second holds a runnable one.
  WriteBytes((first / "ed1").string(), ToBytes("#!/bin/sh\n"));
  std::filesystem::permissions(first / "ed1", std::filesystem::perms::owner_read);
  std::filesystem::copy_file(FakeEditorPath(), second / "ed1");
  std::filesystem::create_directory(first / "ed2");
  const std::string path = first.string() + ":" + second.string();
  struct Case {
    const char* name;
    std::string visual;
    int error;  // 0: the fake editor runs
  };
  const Case cases[] = {
      {"the first runnable one along PATH", "ed1", 0},
      {"not on PATH", "ed3", ENOENT},
      {"only a folder of that name", "ed2", EACCES},
      {"a path to a file that may not run", (first / "ed1").string(), EACCES},
      {"a path to a folder", first.string(), EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditScene scene;
    const Bytes initial = Encoded(kText);
    WriteBytes(scene.file, initial);
    const RunResult r = scene.Edit("append:Extra=1\n", {{"VISUAL", c.visual}, {"PATH", path}}, {"--key", kKeyText});
    if (c.error == 0) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(ReadBytes(scene.file), Encoded(std::string(kText) + "Extra=1\n"));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "cfgcodec: cannot start the editor '" + c.visual + "': " + std::strerror(c.error) + "\n");
      EXPECT_EQ(ReadBytes(scene.file), initial);
    }
    EXPECT_EQ(EntriesText(scene.Left()), "");
  }
}

// Sets the process's umask for its lifetime; the program started meanwhile
// inherits it.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t saved_;
};

TEST(EditPosixTemporaryFile, OnlyItsOwnerMayReadOrWriteItWhateverTheUmask) {
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    EditScene scene;
    WriteBytes(scene.file, Encoded(kText));
    RunResult r;
    {
      const ScopedUmask umask(mask);
      r = scene.Edit("append:Extra=1\n", {}, {"--key", kKeyText});
    }
    EXPECT_EQ(r.status, 0) << r.err;
    const EditorRecord record = scene.Record();
    ASSERT_TRUE(record.present);
    EXPECT_EQ(record.values.at("mode"), "600");
    EXPECT_EQ(std::filesystem::path(record.file).parent_path(), std::filesystem::path(scene.temporary));
    EXPECT_EQ(ReadBytes(scene.file), Encoded(std::string(kText) + "Extra=1\n"));
  }
}

TEST(EditPosixSignals, CtrlCDuringTheEditIsTheEditorsAndTheEditIsSaved) {
  EditScene scene;
  WriteBytes(scene.file, Encoded(kText));
  // The fake editor sends SIGINT to cfgcodec, as a terminal sends it to its
  // whole foreground group, then saves.
  const RunResult r = scene.Edit("interrupt:Extra=1\n", {}, {"--key", kKeyText});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes(scene.file), Encoded(std::string(kText) + "Extra=1\n"));
  EXPECT_EQ(EntriesText(scene.Left()), "");
  // The editor itself had the keyboard's signals at their defaults.
  const EditorRecord record = scene.Record();
  ASSERT_TRUE(record.present);
  EXPECT_EQ(record.values.at("sigint"), "default");
  EXPECT_EQ(record.values.at("sigquit"), "default");
}

TEST(EditPosixUnchanged, FileIsNotRewrittenItKeepsItsInodeAndTime) {
  for (const char* action : {"none", "replace:[Board]\nName=X1\n"}) {
    SCOPED_TRACE(action);
    EditScene scene;
    WriteBytes(scene.file, Encoded(kText));
    // An old time, so that a rewrite within the same clock tick shows too.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, scene.file.c_str(), old, 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat(scene.file.c_str(), &before), 0);
    const RunResult r = scene.Edit(action, {}, {"--key", kKeyText});
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat after {};
    ASSERT_EQ(::stat(scene.file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  }
}

TEST(EditPosixWriteFailure, AFailedWriteBackLeavesFileAsItWasAndKeepsTheEdit) {
  // A file size limit with room for the edited text but not for its
  // encoding, which is a header longer: the new FILE cannot be written. The
  // limit is not tiny, so programs run under valgrind can still start.
  constexpr std::uint64_t kLimit = 64 * 1024;
  EditScene scene;
  std::string text;
  while (text.size() + 20 < kLimit - 10) text += "Setting=0123456789\n";
  text.resize(kLimit - 10, '#');
  const std::string edited = text + "Extra=1\n";
  ASSERT_LE(edited.size(), kLimit);
  const Bytes initial = Encoded(text);
  ASSERT_GT(Encoded(edited).size(), kLimit);
  WriteBytes(scene.file, initial);
  RunOptions options;
  // No record: it would not fit under the limit either.
  options.env = scene.Environment("append:Extra=1\n", {{"CFGCODEC_FAKE_EDITOR_RECORD", ""}});
  options.workingFolder = scene.work;
  options.fileSizeLimit = kLimit;
  const RunResult r = RunCfgcodec({"edit", "--key", kKeyText, scene.file}, options);
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
  EXPECT_EQ(r.err.rfind("cfgcodec: " + scene.file + ": ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("File too large; not saved. Your edit is kept in "), std::string::npos) << r.err;
  const std::string kept = KeptPath(r.err);
  ASSERT_TRUE(std::filesystem::is_regular_file(kept)) << kept;
  EXPECT_EQ(TextOf(kept), edited);
  EXPECT_EQ(ReadBytes(scene.file), initial);
  // Nothing of the failed replacement is left beside FILE either.
  EXPECT_EQ(FolderEntries(scene.dir.path()), (std::vector<std::string>{"device.cfg", "tmp folder", "work"}));
}

}  // namespace
