// The layer both windows share, driven through a recording view: the start
// texts, both actions with their warnings and results, both Browser
// handlers, drops on a panel, the file the window starts with and the
// arguments that name it, the handler error policy, the start-up sequence and
// the text rules. Runs on Linux and under Wine alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "RecordingView.h"
#include "TempDir.h"
#include "TestSystem.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/platform/Text.h"
#include "cfgcodec/ui/Actions.h"
#include "cfgcodec/ui/ErrorPolicy.h"
#include "cfgcodec/ui/Exceptions.h"
#include "cfgcodec/ui/StartUp.h"
#include "cfgcodec/ui/Text.h"

using namespace cfgcodec;

namespace {

const std::u16string kMissing = u" \nfile is not exist!";
const Bytes kPlainIni = ToBytes("[Board]\r\nName=Test\r\nFan=3\r\n");

std::u16string U(const std::string& utf8) { return platform::Utf8ToUtf16Lossy(utf8); }

// A codec call that records its arguments and answers as told.
struct RecordedOperation {
  bool answer = true;
  int calls = 0;
  std::string input, output;

  CodecOperation Bind() {
    return [this](const char* in, const char* out) {
      ++calls;
      input = in;
      output = out;
      return answer;
    };
  }
};

std::u16string Result(Panel panel, const std::u16string& text) {
  return (panel == Panel::Encoder ? u"result 0: " : u"result 1: ") + text;
}

// --- start texts --------------------------------------------------------------

TEST(StartTexts, LabelsEmptyEncoderFieldNamesDefaultInputBesideProgram) {
  RecordingView view;
  ApplyStartTexts(view);
  EXPECT_EQ(view.log, (std::vector<std::u16string>{u"result 0: ", u"result 1: ",
                                                   u"path 0: /opt/tool/MBBIOSConfig.ini", u"path 1: "}));
}

// --- actions ------------------------------------------------------------------

struct MissingCase {
  const char* name;
  Panel panel;
  std::u16string path;
};

class MissingInput : public ::testing::TestWithParam<MissingCase> {};

// The label is emptied before the box shows, the box names the path, and
// nothing else happens.
TEST_P(MissingInput, WarnsAfterEmptyingLabelAndTouchesNothingElse) {
  const MissingCase& c = GetParam();
  RecordingView view;
  view.paths[RecordingView::Index(c.panel)] = c.path;
  view.results[RecordingView::Index(c.panel)] = u"Output File:\n/earlier/ConfigEncoder.ini";
  std::u16string labelWhileWarning = u"not shown";
  view.whileWarningShown = [&] { labelWhileWarning = view.results[RecordingView::Index(c.panel)]; };
  RecordedOperation operation;
  RunAction(view, c.panel, operation.Bind());
  EXPECT_EQ(view.log, (std::vector<std::u16string>{Result(c.panel, u""),
                                                   u"warning: Warning!!! | " + c.path + kMissing}));
  EXPECT_EQ(labelWhileWarning, u"");
  EXPECT_EQ(operation.calls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingInput,
    ::testing::Values(MissingCase{"EncoderEmptyField", Panel::Encoder, u""},
                      MissingCase{"DecoderEmptyField", Panel::Decoder, u""},
                      MissingCase{"EncoderMissingFile", Panel::Encoder, u"/opt/tool/MBBIOSConfig.ini"},
                      MissingCase{"DecoderMissingFile", Panel::Decoder, u"/in/ConfigEncoder.ini"}),
    CaseName<MissingCase>);

struct ActionCase {
  const char* name;
  Panel panel;
  std::u16string input;
  bool succeeds;
  std::u16string output;  // beside the input under the panel's fixed name
};

class ExistingInput : public ::testing::TestWithParam<ActionCase> {};

TEST_P(ExistingInput, RunsOperationToFixedNameBesideInputAndShowsOutputOnSuccess) {
  const ActionCase& c = GetParam();
  RecordingView view;
  view.files.insert(c.input);
  view.paths[RecordingView::Index(c.panel)] = c.input;
  RecordedOperation operation;
  operation.answer = c.succeeds;
  RunAction(view, c.panel, operation.Bind());
  EXPECT_EQ(operation.calls, 1);
  EXPECT_EQ(U(operation.input), c.input);
  EXPECT_EQ(U(operation.output), c.output);
  std::vector<std::u16string> expected{Result(c.panel, u"")};
  if (c.succeeds) expected.push_back(Result(c.panel, u"Output File:\n" + c.output));
  // The other panel and the fields are left alone; no box either way.
  EXPECT_EQ(view.log, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExistingInput,
    ::testing::Values(
        ActionCase{"EncoderSucceeds", Panel::Encoder, u"/in/board.ini", true, u"/in/ConfigEncoder.ini"},
        ActionCase{"EncoderFails", Panel::Encoder, u"/in/board.ini", false, u"/in/ConfigEncoder.ini"},
        ActionCase{"DecoderSucceeds", Panel::Decoder, u"/in/sealed.ini", true, u"/in/ConfigDecoder.ini"},
        ActionCase{"DecoderFails", Panel::Decoder, u"/in/sealed.ini", false, u"/in/ConfigDecoder.ini"},
        // The folder part keeps its separator, so an input under the root
        // has its output there too; a bare name has no folder at all.
        ActionCase{"UnderRoot", Panel::Encoder, u"/board.ini", true, u"/ConfigEncoder.ini"},
        ActionCase{"BareName", Panel::Decoder, u"sealed.ini", true, u"ConfigDecoder.ini"},
        ActionCase{"OutsideAscii", Panel::Encoder, u"/Pr\u00fcf \u20ac/b.ini", true,
                   u"/Pr\u00fcf \u20ac/ConfigEncoder.ini"}),
    CaseName<ActionCase>);

// Real files from here: the accessor and the codec work on them.
class ActionOnFiles : public ::testing::TestWithParam<Panel> {
 protected:
  void SetUp() override {
    m_start = std::filesystem::current_path();
    // The accessor's decoded copy goes to the current directory.
    std::filesystem::current_path(m_workDir.path());
  }
  void TearDown() override { std::filesystem::current_path(m_start); }

  std::string MakeEncoded(const std::string& name) {
    const std::string plain = m_files.file(name + ".plain");
    const std::string encoded = m_files.file(name);
    WriteBytes(plain, kPlainIni);
    if (!EncodeConfigFile(plain.c_str(), encoded.c_str())) ADD_FAILURE() << "could not encode";
    std::filesystem::remove(plain);
    return encoded;
  }

  std::filesystem::path m_start;
  TempDir m_workDir;
  TempDir m_files;
};

// The codec running out of memory midway: the exception passes on to the
// window's guard, and the plain-text copy of the encoded input is gone all
// the same.
TEST_P(ActionOnFiles, OperationThatThrowsStillRemovesDecodedCopy) {
  const Panel panel = GetParam();
  const std::string input = MakeEncoded("sealed.ini");
  RecordingView view;
  view.files.insert(U(input));
  view.paths[RecordingView::Index(panel)] = U(input);
  const std::filesystem::path copy = m_workDir.path() / "sealed.ini.IAE";
  bool copyWhileRunning = false;
  const CodecOperation throwing = [&](const char*, const char*) -> bool {
    copyWhileRunning = std::filesystem::exists(copy);
    throw std::bad_alloc();
  };
  EXPECT_THROW(RunAction(view, panel, throwing), std::bad_alloc);
  // The copy was there, so its absence below is the action's doing.
  EXPECT_TRUE(copyWhileRunning);
  EXPECT_EQ(m_workDir.entries(), std::vector<std::string>{});
  EXPECT_EQ(view.results[RecordingView::Index(panel)], u"");
}

// The panel's own codec direction: encoding with the encoder's and decoding
// with the decoder's gives the input back, and only that way round.
TEST_P(ActionOnFiles, DefaultOperationsAreThePanelsDirections) {
  const Panel panel = GetParam();
  const std::string plain = m_files.file("board.ini");
  WriteBytes(plain, kPlainIni);
  const std::string encoded = m_files.file("encoded.ini");
  const std::string back = m_files.file("back.ini");
  if (panel == Panel::Encoder) {
    ASSERT_TRUE(DefaultOperation(Panel::Encoder)(plain.c_str(), encoded.c_str()));
    ASSERT_TRUE(DecodeConfigFile(encoded.c_str(), back.c_str()));
    EXPECT_NE(ReadBytes(encoded), kPlainIni);
  } else {
    ASSERT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str()));
    ASSERT_TRUE(DefaultOperation(Panel::Decoder)(encoded.c_str(), back.c_str()));
    // A plain file is no encoded one.
    EXPECT_FALSE(DefaultOperation(Panel::Decoder)(plain.c_str(), m_files.file("no.ini").c_str()));
  }
  EXPECT_EQ(ReadBytes(back), kPlainIni);
}

INSTANTIATE_TEST_SUITE_P(Panels, ActionOnFiles, ::testing::Values(Panel::Encoder, Panel::Decoder),
                         [](const ::testing::TestParamInfo<Panel>& param) {
                           return std::string(param.param == Panel::Encoder ? "Encoder" : "Decoder");
                         });

// --- Browser ----------------------------------------------------------------

struct BrowserCase {
  const char* name;
  Panel panel;
  std::u16string extension;
  bool confirm;
};

class Browser : public ::testing::TestWithParam<BrowserCase> {};

// The dialog opens in the program's folder every time, even after a file
// elsewhere was chosen; a confirmed file fills the field and nothing else,
// a cancel changes nothing.
TEST_P(Browser, OpensInProgramFolderAndFillsOnlyTheFieldOnConfirm) {
  const BrowserCase& c = GetParam();
  RecordingView view;
  for (int round = 0; round < 2; ++round) {
    if (c.confirm) view.answers.push_back(u"/elsewhere/pick" + std::u16string(round == 0 ? u"1" : u"2"));
    else view.answers.push_back(std::nullopt);
    RunBrowser(view, c.panel);
  }
  ASSERT_EQ(view.dialogs.size(), 2u);
  for (const DialogRequest& request : view.dialogs) {
    EXPECT_EQ(request.panel, c.panel);
    EXPECT_EQ(request.defaultFolder, u"/opt/tool/");
    EXPECT_EQ(request.defaultExtension, c.extension);
  }
  const std::u16string dialog = c.panel == Panel::Encoder ? u"dialog 0" : u"dialog 1";
  const std::u16string path = c.panel == Panel::Encoder ? u"path 0: " : u"path 1: ";
  if (c.confirm) {
    EXPECT_EQ(view.log, (std::vector<std::u16string>{dialog, path + u"/elsewhere/pick1", dialog,
                                                     path + u"/elsewhere/pick2"}));
  } else {
    EXPECT_EQ(view.log, (std::vector<std::u16string>{dialog, dialog}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Browser,
                         ::testing::Values(BrowserCase{"EncoderConfirmed", Panel::Encoder, u"", true},
                                           BrowserCase{"EncoderCancelled", Panel::Encoder, u"", false},
                                           BrowserCase{"DecoderConfirmed", Panel::Decoder, u"*.ini", true},
                                           BrowserCase{"DecoderCancelled", Panel::Decoder, u"*.ini", false}),
                         CaseName<BrowserCase>);

// --- drops ------------------------------------------------------------------

struct DropCase {
  const char* name;
  DroppedItems items;
  bool taken;
};

class Drop : public ::testing::TestWithParam<DropCase> {};

// Only one existing local file fills the field, and only the field; whatever
// else is dropped changes nothing and shows no box.
TEST_P(Drop, FillsOnlyTheFieldWithOneExistingFile) {
  const DropCase& c = GetParam();
  for (const Panel panel : {Panel::Encoder, Panel::Decoder}) {
    RecordingView view;
    view.files = {u"/data/board.ini", u"/data/other.ini"};
    view.paths[0] = u"/before/encoder.ini";
    view.paths[1] = u"/before/decoder.ini";
    view.results[0] = view.results[1] = u"Output File:\nearlier";
    EXPECT_EQ(DropOnPanel(view, panel, c.items), c.taken);
    const std::u16string expected = c.taken ? *c.items.front() : (panel == Panel::Encoder ? u"/before/encoder.ini"
                                                                                        : u"/before/decoder.ini");
    EXPECT_EQ(view.PathText(panel), expected);
    const Panel other = panel == Panel::Encoder ? Panel::Decoder : Panel::Encoder;
    EXPECT_EQ(view.PathText(other), other == Panel::Encoder ? u"/before/encoder.ini" : u"/before/decoder.ini");
    EXPECT_EQ(view.log.size(), c.taken ? 1u : 0u) << "a drop changes the field and nothing else";
    EXPECT_EQ(DroppableFile(view, c.items).has_value(), c.taken);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Drop,
    ::testing::Values(DropCase{"OneFile", {u"/data/board.ini"}, true},
                      DropCase{"NoItems", {}, false},
                      DropCase{"TwoFiles", {u"/data/board.ini", u"/data/other.ini"}, false},
                      DropCase{"FolderOrMissing", {u"/data"}, false},
                      DropCase{"NotALocalFile", {std::nullopt}, false},
                      DropCase{"FileWithAWebAddress", {u"/data/board.ini", std::nullopt}, false}),
    CaseName<DropCase>);

// --- the file the window starts with -------------------------------------------

struct StartFileCase {
  const char* name;
  Bytes bytes;
  std::optional<Panel> panel;
};

class StartFile : public ::testing::TestWithParam<StartFileCase> {};

// A file whose first two bytes are the signature goes to the decoder, any
// other readable file to the encoder, replacing its start text.
TEST_P(StartFile, GoesToThePanelItsFirstBytesChoose) {
  const StartFileCase& c = GetParam();
  const TempDir dir;
  const std::u16string path = U(dir.file("given.cfg"));
  WriteBytes(dir.file("given.cfg"), c.bytes);
  RecordingView view;
  view.files = {path};
  ApplyStartTexts(view);
  const std::u16string encoderStart = view.paths[0];
  view.log.clear();
  EXPECT_EQ(ApplyStartFile(view, path), c.panel);
  EXPECT_EQ(view.paths[0], c.panel == Panel::Encoder ? path : encoderStart);
  EXPECT_EQ(view.paths[1], c.panel == Panel::Decoder ? path : u"");
  EXPECT_EQ(view.log.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFile,
    ::testing::Values(StartFileCase{"Encoded", {0x8A, 0xC3, 0, 0, 0, 0}, Panel::Decoder},
                      StartFileCase{"SignatureAlone", {0x8A, 0xC3}, Panel::Decoder},
                      StartFileCase{"PlainIni", ToBytes("[Board]\r\nName=x\r\n"), Panel::Encoder},
                      StartFileCase{"HalfASignature", {0x8A}, Panel::Encoder},
                      StartFileCase{"SignatureBytesSwapped", {0xC3, 0x8A, 0, 0}, Panel::Encoder},
                      StartFileCase{"Empty", {}, Panel::Encoder}),
    CaseName<StartFileCase>);

TEST(StartFileName, BareNameIsMadeFullAgainstTheCurrentFolder) {
  const TempDir dir;
  WriteBytes(dir.file("board.ini"), kPlainIni);
  RecordingView view;
  view.currentFolder = U(dir.file(""));
  const std::u16string full = U(dir.file("board.ini"));
  view.files = {full};
  EXPECT_EQ(ApplyStartFile(view, u"board.ini"), Panel::Encoder);
  EXPECT_EQ(view.paths[0], full);
}

// What cannot be opened starts the window as designed: no field changes and
// no box shows.
TEST(StartFileName, NoFileOrUnreadableFileChangesNothing) {
  const TempDir dir;
  RecordingView view;
  const std::u16string gone = U(dir.file("gone.ini"));
  EXPECT_EQ(ApplyStartFile(view, gone), std::nullopt);
  EXPECT_EQ(ApplyStartFile(view, u""), std::nullopt);
  // The view says it exists, but opening it for reading fails.
  view.files = {gone};
  EXPECT_EQ(ApplyStartFile(view, gone), std::nullopt);
  EXPECT_TRUE(view.log.empty());
}

// Every argument is a file name, whatever it starts with; a leading "--" is
// the one word that is not, so that a name may start with "-" in any case.
struct StartArgumentsCase {
  const char* name;
  std::vector<std::u16string> arguments;
  std::optional<std::u16string> file;
};

class StartArguments : public ::testing::TestWithParam<StartArgumentsCase> {};

TEST_P(StartArguments, OneFileAfterAnOptionalDoubleDashOpens) {
  EXPECT_EQ(StartFileArgument(GetParam().arguments), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartArguments,
    ::testing::Values(StartArgumentsCase{"None", {}, std::nullopt},
                      StartArgumentsCase{"One", {u"board.ini"}, u"board.ini"},
                      StartArgumentsCase{"Two", {u"a.ini", u"b.ini"}, std::nullopt},
                      StartArgumentsCase{"DashedName", {u"-style"}, u"-style"},
                      StartArgumentsCase{"OptionAndValue", {u"-style", u"Fusion"}, std::nullopt},
                      StartArgumentsCase{"DoubleDashThenOne", {u"--", u"-style"}, u"-style"},
                      StartArgumentsCase{"DoubleDashAlone", {u"--"}, std::nullopt},
                      StartArgumentsCase{"DoubleDashThenTwo", {u"--", u"a.ini", u"b.ini"}, std::nullopt},
                      StartArgumentsCase{"DoubleDashNamedAfterIt", {u"--", u"--"}, u"--"},
                      StartArgumentsCase{"DoubleDashLast", {u"a.ini", u"--"}, std::nullopt}),
    CaseName<StartArgumentsCase>);

// --- the handler error policy -------------------------------------------------

class RecordingReporter final : public ErrorReporter {
 public:
  void ShowException(const Exception& error) override {
    if (failing) throw std::bad_alloc();
    shown.push_back(error.Message());
  }
  std::vector<std::u16string> shown;
  bool failing = false;
};

struct PolicyCase {
  const char* name;
  std::function<void()> thrower;
  bool shown;
  std::u16string message;
};

class ErrorPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(ErrorPolicy, ReportsWhatEscapesAHandlerOnceOrNotAtAll) {
  const PolicyCase& c = GetParam();
  RecordingReporter reporter;
  int after = 0;
  RunGuarded(&reporter, c.thrower);
  RunGuarded(&reporter, [&] { ++after; });
  EXPECT_EQ(after, 1);
  EXPECT_EQ(reporter.shown, c.shown ? std::vector<std::u16string>{c.message} : std::vector<std::u16string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorPolicy,
    ::testing::Values(
        PolicyCase{"Exception", [] { throw Exception(u"cannot open the device"); }, true,
                   u"cannot open the device"},
        PolicyCase{"EAbort", [] { throw EAbort(); }, false, u""},
        PolicyCase{"OutOfMemory", [] { throw std::bad_alloc(); }, true, u"Out of memory"},
        PolicyCase{"StandardException", [] { throw std::length_error("vector too long"); }, true,
                   u"vector too long"},
        PolicyCase{"ForeignObject", [] { throw 42; }, true, u""}),
    CaseName<PolicyCase>);

// A box that cannot be shown leaves the standard error stream; nothing escapes.
TEST(ErrorPolicyFallback, ReporterThatFailsAndNoReporterAtAllDoNotThrow) {
  RecordingReporter reporter;
  reporter.failing = true;
  ::testing::internal::CaptureStderr();
  RunGuarded(&reporter, [] { throw Exception(u"first"); });
  RunGuarded(nullptr, [] { throw Exception(u"second \u00e9"); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("could not be shown"), std::string::npos) << err;
  EXPECT_NE(err.find("second \xc3\xa9"), std::string::npos) << err;
}

// --- the start-up sequence ----------------------------------------------------

struct BaseForm {
  virtual ~BaseForm() = default;
};
struct GoodForm : BaseForm {};
struct FormThrowingException : BaseForm {
  FormThrowingException() { throw Exception(u"The window could not be made."); }
};
struct FormThrowingStandard : BaseForm {
  FormThrowingStandard() { throw std::runtime_error("internal detail"); }
};
struct FormThrowingInt : BaseForm {
  FormThrowingInt() { throw 7; }
};

// An application object that logs the sequence.
class FakeApplication final : public ErrorReporter {
 public:
  void Initialize() { log.push_back("Initialize"); }
  template <class Form>
  void CreateForm(Form*& variable) {
    log.push_back(MainFormOnTaskBar ? "CreateForm after MainFormOnTaskBar" : "CreateForm");
    variable = nullptr;
    form = std::make_unique<Form>();
    variable = static_cast<Form*>(form.get());
  }
  void Run() { log.push_back("Run"); }
  void ShowException(const Exception& error) override { shown.push_back(error.Message()); }

  bool MainFormOnTaskBar = false;
  std::vector<std::string> log;
  std::vector<std::u16string> shown;
  std::unique_ptr<BaseForm> form;
};

class StartUpSequence : public ::testing::Test {
 protected:
  ScopedEnvironment m_key{"CFGCODEC_KEY", "0x1234ABCD"};
  FakeApplication m_application;
};

TEST_F(StartUpSequence, RunsInOrderAndReturnsZero) {
  GoodForm* form = nullptr;
  EXPECT_EQ(RunStartUp(m_application, form), 0);
  EXPECT_EQ(m_application.log,
            (std::vector<std::string>{"Initialize", "CreateForm after MainFormOnTaskBar", "Run"}));
  EXPECT_NE(form, nullptr);
  EXPECT_TRUE(m_application.shown.empty());
}

template <class Form>
void ExpectOneBoxNoLoop(FakeApplication& application, const std::u16string& message) {
  Form* form = nullptr;
  EXPECT_EQ(RunStartUp(application, form), 0);
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(application.log, (std::vector<std::string>{"Initialize", "CreateForm after MainFormOnTaskBar"}));
  EXPECT_EQ(application.shown, std::vector<std::u16string>{message});
}

TEST_F(StartUpSequence, ConstructorThrowingExceptionShowsItsMessageOnce) {
  ExpectOneBoxNoLoop<FormThrowingException>(m_application, u"The window could not be made.");
}

// Nothing of a foreign object is shown.
TEST_F(StartUpSequence, ConstructorThrowingForeignObjectsShowsEmptyBoxOnce) {
  ExpectOneBoxNoLoop<FormThrowingStandard>(m_application, u"");
  m_application.log.clear();
  m_application.shown.clear();
  ExpectOneBoxNoLoop<FormThrowingInt>(m_application, u"");
}

TEST_F(StartUpSequence, InvalidKeySettingStopsBeforeTheWindow) {
  const ScopedEnvironment bad("CFGCODEC_KEY", "not-a-key");
  GoodForm* form = nullptr;
  EXPECT_EQ(RunStartUp(m_application, form), 0);
  EXPECT_EQ(m_application.log, std::vector<std::string>{"Initialize"});
  ASSERT_EQ(m_application.shown.size(), 1u);
  EXPECT_NE(m_application.shown[0].find(u"CFGCODEC_KEY"), std::u16string::npos);
}

// --- text rules ---------------------------------------------------------------

struct SuffixCase {
  const char* name;
  std::u16string extension, suffix;
};

class DefaultSuffix : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(DefaultSuffix, DropsPatternAndDot) {
  EXPECT_EQ(DefaultSuffixFor(GetParam().extension), GetParam().suffix);
}

INSTANTIATE_TEST_SUITE_P(Cases, DefaultSuffix,
                         ::testing::Values(SuffixCase{"Pattern", u"*.ini", u"ini"},
                                           SuffixCase{"Dotted", u".ini", u"ini"}, SuffixCase{"Bare", u"ini", u"ini"},
                                           SuffixCase{"None", u"", u""}),
                         CaseName<SuffixCase>);

}  // namespace
