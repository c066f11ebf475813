// Our INI rules against a second implementation of the system's private-
// profile functions: each case's file is asked the questions get, set and
// unset answer, once through GetPrivateProfileSectionNamesW,
// GetPrivateProfileStringW and WritePrivateProfileStringW and once through
// our reader and writer (the file decoded as the command line decodes it,
// in Windows-1252 when it is not UTF-8). A change is compared by what both
// readers then read from the file each writer left.
//
// Every difference we keep is listed below with its reason: one that is not
// listed fails, and so does a listed one that no longer shows, so the list is
// always the whole truth. The program runs without our UTF-8 manifest, in a
// prefix whose ANSI code page is 1252 (it checks), and prints the agreement.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cfgcodec/ini/IniEncoding.h"
#include "cfgcodec/ini/IniText.h"
#include "cfgcodec/platform/Text.h"

using namespace cfgcodec;
using namespace std::string_literals;

namespace {

// The same UTF-8 text can be listed under several of these forms, so one set of questions tests
// several ways of decoding a file.
enum class Stored { Utf8, Utf8Mark, Utf16Le, Utf16Be, Windows1252 };

// The first three only read. The last three change the file first and are then compared by a full
// listing. main picks the reading kinds by name and Read sends every other kind to that listing,
// so a new reading kind has to be added in both places.
enum class Ask { Sections, Keys, Value, Set, UnsetKey, UnsetSection };

// Fields that a kind does not use stay empty, but an empty section is also a real question, about
// the section []. So `ask` decides which fields count, never whether a field is empty.
struct Question {
  Ask ask;
  std::string section;
  std::string key;
  std::string value;
};

struct Case {
  // This is half of the key that KeptDifferences is searched by, so a case that is renamed loses
  // its listed differences until they are renamed with it.
  const char* name;
  Stored stored;
  std::string text;  // UTF-8, stored as `stored` says
  // A question's position, counted from 0, is the other half of that key. Add new questions at the
  // end: one put in the middle shifts the numbers of those after it, and the list of kept
  // differences must follow.
  std::vector<Question> questions;
};

Question Sections() { return {Ask::Sections, {}, {}, {}}; }
Question Keys(std::string section) { return {Ask::Keys, std::move(section), {}, {}}; }
Question Value(std::string section, std::string key) { return {Ask::Value, std::move(section), std::move(key), {}}; }
Question Set(std::string section, std::string key, std::string value) {
  return {Ask::Set, std::move(section), std::move(key), std::move(value)};
}
Question UnsetKey(std::string section, std::string key) { return {Ask::UnsetKey, std::move(section), std::move(key), {}}; }
Question UnsetSection(std::string section) { return {Ask::UnsetSection, std::move(section), {}, {}}; }

// Longer than a 16-bit count can express, yet below the 131072 characters of kBufferSize, so the
// reader's buffer does not cut the value short.
const std::string kLongValue(70000, 'x');

std::vector<Case> Cases() {
  // The spacing around = varies, one value is quoted, and Mode's value holds a second = and a ;. A
  // reader that split at the last = or cut the value at ; would show here.
  const std::string settings = "; top\r\n[Network]\r\nTimeout = 5\r\nName=\"board one\"\r\n\r\n[Display]\r\nMode=a=b;c\r\n";
  // Names are asked for in other letter case than the file has, and both a missing key and a
  // missing section are asked for. Four cases share this list, so a change here changes the
  // numbering of all four.
  const std::vector<Question> ordinary = {Sections(),
                                          Keys("network"),
                                          Value("NETWORK", "timeout"),
                                          Value("Network", "Name"),
                                          Value("Display", "Mode"),
                                          Value("Display", "none"),
                                          Value("none", "Mode"),
                                          Set("Network", "Timeout", "9"),
                                          Set("Network", "New", "v"),
                                          Set("Added", "k", "v"),
                                          UnsetKey("Network", "Timeout"),
                                          UnsetSection("Display")};
  // Every character here exists in Windows-1252, which StoredBytes relies on: é is C3 A9 in UTF-8
  // and E9 there, and the euro sign is E2 82 AC and 80. When editing, mind that a \x escape takes
  // in every hex digit after it, so a letter from a to f that follows one needs a new literal.
  const std::string accents = "[Caf\xC3\xA9]\r\nNom=R\xC3\xA9seau \xE2\x82\xAC\r\n[S]\r\nk=v\r\n";
  // Letters outside ASCII appear as section, key and value, in names looked up and in names newly
  // written, so both the lookup and the writing back are tested in each stored form.
  const std::vector<Question> accented = {Sections(),
                                          Keys("Caf\xC3\xA9"),
                                          Value("Caf\xC3\xA9", "Nom"),
                                          Value("S", "k"),
                                          Set("Caf\xC3\xA9", "Nom", "Th\xC3\xA9"),
                                          Set("S", "k2", "\xC3\xA9t\xC3\xA9"),
                                          Set("Nouveau", "cl\xC3\xA9", "x"),
                                          UnsetKey("S", "k"),
                                          UnsetSection("Caf\xC3\xA9")};
  // Questions count from 0 within each case. In "the empty section", Value("", "top") is number 3,
  // and number 7, UnsetSection(""), has no entry in the kept list, so there both sides must agree.
  return {
      {"ordinary, UTF-8", Stored::Utf8, settings, ordinary},
      {"ordinary, UTF-8 with its mark", Stored::Utf8Mark, settings, ordinary},
      {"ordinary, UTF-16LE", Stored::Utf16Le, settings, ordinary},
      {"ordinary, UTF-16BE", Stored::Utf16Be, settings, ordinary},
      {"ordinary, LF line ends", Stored::Utf8, "[S]\nk=1\nj=2\n[T]\nx=y\n",
       {Sections(), Keys("S"), Value("S", "j"), Set("S", "k", "3"), Set("T", "n", "4"), UnsetKey("S", "k")}},
      {"ordinary, CR line ends", Stored::Utf8, "[S]\rk=1\rj=2\r", {Sections(), Keys("S"), Value("S", "j")}},
      {"accents, UTF-16LE", Stored::Utf16Le, accents, accented},
      {"accents, UTF-16BE", Stored::Utf16Be, accents, accented},
      {"accents, Windows-1252", Stored::Windows1252, accents, accented},
      {"accents, UTF-8 without a mark", Stored::Utf8, accents, {Value("Caf\xC3\xA9", "Nom")}},
      {"accents, UTF-8 with its mark", Stored::Utf8Mark, accents, {Value("Caf\xC3\xA9", "Nom")}},
      {"a character Windows-1252 lacks, set in its file", Stored::Windows1252, accents,
       {Set("S", "k", "\xC4\x80")}},
      {"the empty section", Stored::Utf8, "top=0\r\n[]\r\nk=1\r\n[S]\r\nj=2\r\n",
       {Sections(), Keys(""), Value("", "k"), Value("", "top"), Set("", "k", "2"), Set("", "n", "3"),
        UnsetKey("", "k"), UnsetSection("")}},
      {"the empty section added", Stored::Utf8, "[S]\r\nj=2\r\n", {Set("", "k", "1")}},
      {"keys above every section", Stored::Utf8, "k=0\r\n[S]\r\nj=2\r\n", {Keys(""), Value("", "k"), Sections()}},
      {"case and blanks", Stored::Utf8, "[ Net ]\r\n\tTIMEOUT\t=\t5  \r\n",
       {Sections(), Keys("net"), Value("NET", "timeout"), Set(" net ", " Timeout", "6")}},
      {"quotes", Stored::Utf8, "[S]\r\na=\"x\"\r\nb='y'\r\nc=\"z'\r\nd=\"\r\ne=\" q \"\r\n",
       {Value("S", "a"), Value("S", "b"), Value("S", "c"), Value("S", "d"), Value("S", "e")}},
      {"comments and lines without =", Stored::Utf8, "[S]\r\n;a=1\r\n  ;b=2\r\n#c=3\r\nplain line\r\nd=4;x\r\n",
       {Keys("S"), Value("S", ";a"), Value("S", "#c"), Value("S", "d"), Value("S", "plain line")}},
      {"empty values", Stored::Utf8, "[S]\r\na=\r\nb=  \r\n", {Keys("S"), Value("S", "a"), Value("S", "b")}},
      {"duplicates", Stored::Utf8, "[S]\r\nk=1\r\nK=2\r\n[s]\r\nk=3\r\nj=4\r\n[T]\r\n",
       {Sections(), Keys("S"), Value("S", "k"), Value("S", "j"), UnsetKey("S", "k"), UnsetSection("S")}},
      {"headers with more than one ]", Stored::Utf8, "[a]b]\r\nk=1\r\n[[x]]\r\nj=2\r\n",
       {Sections(), Value("a", "k"), Value("[x", "j")}},
      {"a [ line without ]", Stored::Utf8, "[S]\r\nk=1\r\n[broken\r\nj=2\r\n",
       {Sections(), Keys("S"), Value("S", "j")}},
      {"vertical tab, form feed and 1A around names", Stored::Utf8, "[S]\r\n\vk\f=\x1Av\x1A\r\n",
       {Keys("S"), Value("S", "k")}},
      {"a key named like a comment", Stored::Utf8, "[S]\r\nk=1\r\n", {Set("S", ";k", "2")}},
      {"a new key after the section's last key line", Stored::Utf8, "[S]\r\nk=1\r\n\r\n; note\r\n[T]\r\n",
       {Set("S", "n", "2")}},
      {"a 70,000-byte value", Stored::Utf8, "[S]\r\nk=" + kLongValue + "\r\n", {Value("S", "k")}},
      {"no last line end", Stored::Utf8, "[S]\r\nk=1", {Value("S", "k"), Set("S", "j", "2"), Set("T", "k", "3")}},
      {"an empty file", Stored::Utf8, "", {Sections(), Set("S", "k", "1")}},
      {"an empty UTF-16 file", Stored::Utf16Le, "", {Sections(), Set("S", "k", "1")}},
  };
}

// The differences we keep, by case and question number, with the reason.
const std::map<std::pair<std::string, int>, std::string>& KeptDifferences() {
  // Built once, on the first call, so the iterators main takes from separate calls belong to the
  // same map and can be compared. An entry is found only by the exact case name and number.
  static const std::map<std::pair<std::string, int>, std::string> kept = {
      {{"accents, UTF-8 without a mark", 0},
       "our rule: a text that is well-formed UTF-8 is read as UTF-8; Windows reads a file without a mark in the ANSI code page"},
      {{"the empty section", 0}, "Wine's deviation: Wine 8 lists no section [] (Windows and later Wine do)"},
      {{"the empty section", 1}, "Wine's deviation: Wine 8 does not read the section []"},
      {{"the empty section", 2}, "Wine's deviation: Wine 8 does not read the section []"},
      {{"the empty section", 4}, "Wine's deviation: Wine 8 does not read or write the section []"},
      {{"the empty section", 5}, "Wine's deviation: Wine 8 does not read or write the section []"},
      {{"the empty section", 6}, "Wine's deviation: Wine 8 does not read or write the section []"},
      {{"the empty section", 3},
       "our rule: keys above every header are in no section; Wine 8 reads them as the section []'s"},
      {{"the empty section added", 0}, "Wine's deviation: Wine 8 does not read or write the section []"},
      {{"duplicates", 0}, "our rule: a name is listed once however often it appears; Wine lists every header"},
      {{"duplicates", 1}, "our rule: a name is listed once however often it appears; Wine lists every key line"},
      {{"duplicates", 4}, "our rule: a name is listed once; Wine's listing of what is left shows every header"},
      {{"keys above every section", 0},
       "our rule: keys above every header are in no section; Wine 8 reads them as the section []'s"},
      {{"keys above every section", 1},
       "our rule: keys above every header are in no section; Wine 8 reads them as the section []'s"},
      {{"comments and lines without =", 1},
       "our rule: a line starting with ; is a comment, never a key; Wine 8 finds ;a=1 asked for the key ;a"},
      {{"headers with more than one ]", 0}, "our rule: a header's name ends at the first ]; Wine's at the last"},
      {{"headers with more than one ]", 1}, "our rule: a header's name ends at the first ]; Wine's at the last"},
      {{"headers with more than one ]", 2}, "our rule: a header's name ends at the first ]; Wine's at the last"},
      {{"vertical tab, form feed and 1A around names", 0},
       "our rule: only spaces and tabs are trimmed; Wine also trims VT, FF and 1A"},
      {{"vertical tab, form feed and 1A around names", 1},
       "our rule: only spaces and tabs are trimmed; Wine also trims VT, FF and 1A"},
      {{"a key named like a comment", 0}, "our rule: set refuses a key named like a comment, which no reader would find"},
      {{"a character Windows-1252 lacks, set in its file", 0},
       "our rule: set refuses a character the file's code page cannot hold; Windows writes a look-alike or ?"},
  };
  return kept;
}

// A text as the case stores it.
std::string StoredBytes(const Case& c) {
  switch (c.stored) {
    case Stored::Utf8Mark: return "\xEF\xBB\xBF" + c.text;
    // The mark goes in front as UTF-8 (EF BB BF is U+FEFF) and is encoded with the text, so the
    // file begins with FF FE here and with FE FF in the big-endian form. Without it, the empty
    // UTF-16 case would be a file of no bytes at all, the same as the empty UTF-8 one.
    case Stored::Utf16Le: return *IniEncodeText("\xEF\xBB\xBF" + c.text, {IniEncoding::Utf16Le, nullptr});
    case Stored::Utf16Be: return *IniEncodeText("\xEF\xBB\xBF" + c.text, {IniEncoding::Utf16Be, nullptr});
    // The result is used without a test, so a case stored this way may hold only characters that
    // Windows-1252 has. That is why U+0100 (C4 80) stands in a question and not in the case's
    // text.
    case Stored::Windows1252: return *IniEncodeText(c.text, {IniEncoding::CodePage, &Windows1252()});
    case Stored::Utf8: break;
  }
  return c.text;
}

// wchar_t is 16 bits on Windows, so each UTF-16 unit becomes one wchar_t and a surrogate pair
// stays two.
std::wstring Wide(const std::string& utf8) {
  const std::u16string units = platform::Utf8ToUtf16Lossy(utf8);
  return {units.begin(), units.end()};
}

// The cast rests on wchar_t and char16_t having the same size on Windows. `size` counts units, not
// bytes, and no null is needed after the text.
std::string Narrow(const wchar_t* text, std::size_t size) {
  return platform::Utf16ToUtf8Lossy(std::u16string_view(reinterpret_cast<const char16_t*>(text), size));
}

// Splits the list form of the profile functions: each name ends in a null and one more null ends
// the list. For S, null, T, null, null the length is 4: S is taken at 0, the walk moves to 2,
// takes T, and stops at 4.
std::vector<std::string> SplitList(const std::vector<wchar_t>& buffer, DWORD length) {
  std::vector<std::string> names;
  const wchar_t* at = buffer.data();
  const wchar_t* end = buffer.data() + length;
  // The bound is tested first, so nothing past the returned length is looked at. The null test
  // ends the walk at the list's closing null.
  while (at < end && *at != L'\0') {
    const std::size_t size = std::wcslen(at);
    names.push_back(Narrow(at, size));
    at += size + 1;
  }
  return names;
}

// Counted in characters, so the buffer takes 262144 bytes. The profile functions cut an answer
// that does not fit instead of failing, so this must stay above the longest value or list in any
// case.
constexpr DWORD kBufferSize = 1 << 17;

// The answers of one reader, in one form for both: a list, or a value
// (nullopt when missing).
struct Answer {
  // Filled for lists and for the listing after a change; the order of the names counts in the
  // comparison.
  std::vector<std::string> names;
  // An empty string and nullopt are different answers: a= has an empty value, while a key that is
  // not there has none.
  std::optional<std::string> value;
  bool operator==(const Answer&) const = default;
};

// Keeps only the path and a buffer, never the file's contents, so a reader made before a change
// still sees its result. Each call overwrites the buffer, and so each answer is copied into
// strings before it is returned. The path must be a full one, since the profile functions look for
// a bare file name in the Windows directory.
class WineReader {
 public:
  explicit WineReader(std::wstring path) : path_(std::move(path)), buffer_(kBufferSize) {}

  std::vector<std::string> SectionNames() {
    const DWORD length = GetPrivateProfileSectionNamesW(buffer_.data(), kBufferSize, path_.c_str());
    return SplitList(buffer_, length);
  }
  // A null key makes the function list the section's key names instead of reading a value. The
  // empty default turns a missing section into an empty list, which is also what OurReader gives.
  std::vector<std::string> KeyNames(const std::string& section) {
    const DWORD length =
        GetPrivateProfileStringW(Wide(section).c_str(), nullptr, L"", buffer_.data(), kBufferSize, path_.c_str());
    return SplitList(buffer_, length);
  }
  std::optional<std::string> ValueOf(const std::string& section, const std::string& key) {
    // The function returns this default when the key is missing and gives no other sign of it. An
    // empty default would make a= look like a missing key, so the text is one that no case has as
    // a value.
    const wchar_t* missing = L"\x1F(missing)\x1F";
    const DWORD length = GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), missing, buffer_.data(),
                                                  kBufferSize, path_.c_str());
    if (std::wstring(buffer_.data(), length) == missing) return std::nullopt;
    return Narrow(buffer_.data(), length);
  }

 private:
  std::wstring path_;
  std::vector<wchar_t> buffer_;
};

// Decodes the bytes once and answers from memory, without touching the file. Its methods have the
// names and results of WineReader's, which is what lets Read and Everything take either one; a
// change to one class must be made in the other.
class OurReader {
 public:
  explicit OurReader(const std::string& bytes) : text_(IniDecodeText(bytes, &Windows1252()).utf8) {}
  std::vector<std::string> SectionNames() const { return IniSectionNames(text_); }
  std::vector<std::string> KeyNames(const std::string& section) const {
    // A missing section and a section without keys both become an empty list, because the system's
    // list form cannot tell them apart either.
    return IniKeyNames(text_, section).value_or(std::vector<std::string>{});
  }
  std::optional<std::string> ValueOf(const std::string& section, const std::string& key) const {
    return IniGetValue(text_, section, key);
  }

 private:
  std::string text_;
};

// Everything a reader finds: each listed section, its keys and their values.
template <typename Reader>
std::vector<std::string> Everything(Reader& reader) {
  // A section S with k=1 and j=2 gives the lines [S], k=1 and j=2. Comments, blank lines and
  // spacing do not appear, so two writers may lay out the file differently and still agree.
  std::vector<std::string> lines;
  for (const std::string& section : reader.SectionNames()) {
    lines.push_back("[" + section + "]");
    // Each listed name is looked up again by name, not by its place in the file, so a name listed
    // twice is asked for twice. "(missing)" marks a name that the reader lists but then cannot
    // find.
    for (const std::string& key : reader.KeyNames(section))
      lines.push_back(key + "=" + reader.ValueOf(section, key).value_or("(missing)"));
  }
  return lines;
}

// For a change this only reads the outcome, by way of Everything, so the change has to be made
// before the call.
template <typename Reader>
Answer Read(Reader& reader, const Question& q) {
  switch (q.ask) {
    case Ask::Sections: return {reader.SectionNames(), {}};
    case Ask::Keys: return {reader.KeyNames(q.section), {}};
    case Ask::Value: return {{}, reader.ValueOf(q.section, q.key)};
    default: break;
  }
  return {Everything(reader), {}};
}

// What our set or unset leaves in the file: nullopt when it refuses.
std::optional<std::string> OurChange(const std::string& bytes, const Question& q) {
  // `reading` records how the bytes were decoded. The same value is used for the refusals and for
  // encoding at the end, so a UTF-16 or Windows-1252 file is written back in the form it had.
  const IniDecodedText decoded = IniDecodeText(bytes, &Windows1252());
  std::optional<std::string> text;
  if (q.ask == Ask::Set) {
    // An empty refusal means that the names and the value are accepted.
    if (!IniSetRefusal(q.section, q.key, q.value).empty()) return std::nullopt;
    // What can be written depends on the file: U+0100 is refused in a Windows-1252 file, though a
    // UTF-8 file could hold it. All three parts are checked, as a section or key may also be new
    // to the file.
    for (const std::string& part : {q.section, q.key, q.value})
      if (!IniEncodingRefusal(part, decoded.reading).empty()) return std::nullopt;
    text = IniSetValue(decoded.utf8, q.section, q.key, q.value, "\r\n");
  } else {
    // nullopt stands for the whole section, which an empty string could not do, since that would
    // be a key with an empty name. The view points into q.key, which outlives the call below.
    const std::optional<std::string_view> key =
        q.ask == Ask::UnsetKey ? std::optional<std::string_view>(q.key) : std::nullopt;
    text = IniUnset(decoded.utf8, q.section, key);
    if (!text) return bytes;  // nothing to remove: the file stays
  }
  return IniEncodeText(*text, decoded.reading);
}

// A null value removes the key and a null key removes the section, whereas an empty value would be
// written as key=. main judges the change by what can be read afterwards, not by this result.
bool WineChange(const std::wstring& path, const Question& q) {
  const std::wstring section = Wide(q.section), key = Wide(q.key), value = Wide(q.value);
  switch (q.ask) {
    case Ask::Set: return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path.c_str());
    case Ask::UnsetKey: return WritePrivateProfileStringW(section.c_str(), key.c_str(), nullptr, path.c_str());
    default: break;
  }
  return WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, path.c_str());
}

void WriteBytesTo(const std::filesystem::path& path, const std::string& bytes) {
  // Binary mode keeps the line ends as the case has them; in text mode Windows would turn each \n
  // into \r\n and spoil the LF case. The stream closes on return, so the bytes are in the file
  // before the profile functions open it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// For the printout only; the comparison uses the whole answers. The cut at 200 bytes keeps the
// 70,000-byte value from filling the output.
std::string Shown(const Answer& answer) {
  std::string shown;
  for (const std::string& name : answer.names) shown += "<" + name + ">";
  // An empty list holds no value either, so it is shown as "(missing)" too.
  if (answer.names.empty()) shown = answer.value ? "\"" + *answer.value + "\"" : "(missing)";
  return shown.size() > 200 ? shown.substr(0, 200) + "..." : shown;
}

}  // namespace

int main() {
  // A file without a mark is read in the ANSI code page, so under another one the byte E9 might
  // not be é, and differences would come from the setup and not from the rules.
  if (GetACP() != 1252) {
    std::printf("the ANSI code page is %u, not 1252: the comparison needs a prefix set to 1252\n", GetACP());
    return 1;
  }
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps two runs at the same time out of each other's files.
  const std::filesystem::path folder =
      std::filesystem::path(temp) / ("cfgcodec-profile-comparison-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);

  int compared = 0, agreed = 0, unexpected = 0;
  std::set<std::pair<std::string, int>> seen;
  int file = 0;
  for (const Case& c : Cases()) {
    // Every question of the case starts from these same bytes, so a set or unset has no effect on
    // the questions after it.
    const std::string bytes = StoredBytes(c);
    for (int i = 0; i < static_cast<int>(c.questions.size()); ++i) {
      const Question& q = c.questions[static_cast<std::size_t>(i)];
      // A file of its own for every question: the functions keep a file
      // they read in a cache, so a name is never written twice.
      const std::filesystem::path path = folder / ("case" + std::to_string(++file) + ".ini");
      WriteBytesTo(path, bytes);
      WineReader wine(path.wstring());
      Answer theirs, ours;
      if (q.ask == Ask::Sections || q.ask == Ask::Keys || q.ask == Ask::Value) {
        theirs = Read(wine, q);
        OurReader reader(bytes);
        ours = Read(reader, q);
      } else {
        // The system changes the file on disk, while our change below works on the original bytes
        // in memory, so neither writer sees the other's result.
        WineChange(path.wstring(), q);
        theirs = Read(wine, q);
        const std::optional<std::string> changed = OurChange(bytes, q);
        // After a refusal the original bytes only give the reader something to be built from; its
        // answer is not used.
        OurReader reader(changed.value_or(bytes));
        // A listing is empty or begins with a line in brackets, so "(refused)" can equal none. A
        // refusal therefore always counts as a difference and needs its entry in the kept list.
        ours = changed ? Read(reader, q) : Answer{{"(refused)"}, {}};
      }
      ++compared;
      const auto id = std::make_pair(std::string(c.name), i);
      const auto kept = KeptDifferences().find(id);
      if (theirs == ours) {
        ++agreed;
        // An agreement that is still listed as a difference fails the run, and its entry must then
        // be taken out.
        if (kept != KeptDifferences().end()) {
          std::printf("NOW AGREES  %s, question %d (listed: %s)\n", c.name, i, kept->second.c_str());
          ++unexpected;
        }
        continue;
      }
      seen.insert(id);
      if (kept == KeptDifferences().end()) {
        std::printf("DIFFERS     %s, question %d\n  Wine: %s\n  ours: %s\n", c.name, i, Shown(theirs).c_str(),
                    Shown(ours).c_str());
        ++unexpected;
      } else {
        std::printf("kept        %s, question %d: %s\n", c.name, i, kept->second.c_str());
      }
    }
  }
  // With an error code, a folder that cannot be removed neither throws nor changes the result of
  // the run.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  // Kept differences count as compared but not as agreed, so a passing run stays below 100 %. The
  // exit code depends on `unexpected` alone.
  std::printf("agreement: %d of %d comparisons (%.1f %%); %d unexpected\n", agreed, compared,
              100.0 * agreed / compared, unexpected);
  return unexpected == 0 ? 0 : 1;
}
