// INI text read line by line as it arrives, in pieces of any size: the
// readings of IniText.h (a value, the section names, a section's key names)
// and the changes set and unset make, found without holding the whole text. Memory
// holds the line being read and the answer, however long the text is, so a
// file of any size can be read through a stream of its decoded chunks. A line
// longer than kIniLongestLine ends the reading there, so that memory stays
// bounded by it too.
//
// The rules are those of IniText.h, and IniText.h's functions are these same
// scans fed the whole text at once: there is one reader, not two. The text is
// the UTF-8 (or bytes) that IniEncoding.h's decoder makes of a file's bytes,
// and every offset below counts bytes of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cfgcodec {

// The longest line, in bytes without its line end, that a reading takes.
// Real configuration lines are far shorter; one past this is a file that is
// not INI text, or is damaged, and holding it whole would let a single line
// take all the memory there is.
inline constexpr std::size_t kIniLongestLine = std::size_t{1} << 20;  // 1 MiB

enum class IniLineKind { Other, Comment, Section, Key };

// One line as the rules see it, valid during OnLine() only. Offsets count
// bytes from the start of the text, byte-order mark included.
struct IniLine {
  IniLineKind kind = IniLineKind::Other;
  std::string_view content;  // the line without its line end
  std::string_view lineEnd;  // "\n", "\r\n", "\r", or empty on a last line without one
  std::string_view name;     // a section's or key's name, trimmed
  std::string_view value;    // a key's value, trimmed, quotes kept
  std::uint64_t begin = 0;   // where the content starts
  std::uint64_t valueBegin = 0;  // where the trimmed value is (at the line's end when blank)
  std::uint64_t valueEnd = 0;

  std::uint64_t next() const { return begin + content.size() + lineEnd.size(); }
};

// Splits text fed in pieces into lines and classifies each. Lines end at LF,
// CRLF or a lone CR (a CR at the end of a piece waits for the next one); a
// byte-order mark at the start of the text is before the first line; a text
// that ends with a line end has no empty line after it.
//
// A line longer than kIniLongestLine is never handed on: the scan stops at
// it, takes no more of the text, and overlongLine() says which line it was.
// What the scan found is then no answer for the text, which must be refused.
class IniScan {
 public:
  virtual ~IniScan() = default;

  // The next piece of the text.
  void Feed(std::string_view piece);
  // The end of the text: the last line, if it has no line end, is read now.
  void Finish();

  // The text's length so far (all of it after Finish()).
  std::uint64_t length() const { return position_; }

  // The number, counted from 1, of the first line longer than
  // kIniLongestLine; nullopt while there is none.
  std::optional<std::uint64_t> overlongLine() const { return overlongLine_; }

 protected:
  virtual void OnLine(const IniLine& line) = 0;

 private:
  void Split(std::string_view piece);
  void Emit(std::string_view content, std::string_view lineEnd);
  // False, and the scan stopped, when a line of `length` bytes is too long.
  bool Fits(std::size_t length);

  std::string head_;       // the first bytes, until it is known whether they are a mark
  bool headDone_ = false;
  std::string partial_;    // the content of a line not ended yet
  bool crPending_ = false; // `partial_` ended with a CR at the end of the last piece
  std::uint64_t position_ = 0;   // bytes fed, counted from the start of the text
  std::uint64_t lineBegin_ = 0;  // where `partial_` starts
  std::uint64_t lines_ = 0;      // lines handed on so far
  std::optional<std::uint64_t> overlongLine_;
};

// Only the lines' lengths, for a text held whole elsewhere (a merge, a diff of
// texts): the same limit as every reading, found the same way.
class IniLineLengthScan : public IniScan {
 protected:
  void OnLine(const IniLine&) override {}
};

// The value of `key` in `section` as IniGetValue reads it.
class IniValueScan : public IniScan {
 public:
  IniValueScan(std::string_view section, std::string_view key);
  const std::optional<std::string>& value() const { return value_; }

 protected:
  void OnLine(const IniLine& line) override;

 private:
  std::string section_;
  std::string key_;
  bool inSection_ = false;
  bool done_ = false;
  std::optional<std::string> value_;
};

// The section names, as IniSectionNames gives them.
class IniSectionNamesScan : public IniScan {
 public:
  const std::vector<std::string>& names() const { return names_; }

 protected:
  void OnLine(const IniLine& line) override;

 private:
  std::vector<std::string> names_;
  std::set<std::string> seen_;  // case-folded
};

// The key names of a section, as IniKeyNames gives them.
class IniKeyNamesScan : public IniScan {
 public:
  explicit IniKeyNamesScan(std::string_view section);
  const std::optional<std::vector<std::string>>& names() const { return names_; }

 protected:
  void OnLine(const IniLine& line) override;

 private:
  std::string section_;
  bool done_ = false;
  std::optional<std::vector<std::string>> names_;
  std::set<std::string> seen_;  // case-folded
};

// Every setting a reader finds, for comparing two texts: the sections in the
// order they first appear, each under its first spelling with the keys of its
// first occurrence (a later section of a matching name is never read), each
// key once with the value IniGetValue gives it (the first of matching names).
class IniSettingsScan : public IniScan {
 public:
  struct Setting {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Setting> settings;
  };
  const std::vector<Section>& sections() const { return sections_; }

 protected:
  void OnLine(const IniLine& line) override;

 private:
  std::vector<Section> sections_;
  std::set<std::string> seenSections_;  // case-folded
  std::set<std::string> seenKeys_;      // case-folded, of the section being read
  bool reading_ = false;                // in the first occurrence of a section
};

// A change to a text: bytes [begin, end) replaced by `insert`.
struct IniEdit {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::string insert;
};

// Where and how IniSetValue changes the text (see IniText.h), found in one
// pass: edit() after Finish() is the change, or nullopt when the value is set
// already and the text stays as it is.
class IniSetScan : public IniScan {
 public:
  // `section`, `key` and `value` as IniSetRefusal accepted them.
  IniSetScan(std::string_view section, std::string_view key, std::string_view value,
             std::string_view defaultLineEnd);
  std::optional<IniEdit> edit() const;

 protected:
  void OnLine(const IniLine& line) override;

 private:
  std::string section_;
  std::string key_;
  std::string value_;
  std::string lineEnd_;          // the first line's end, or the default
  bool anyLine_ = false;
  bool lastLineEnded_ = false;   // the last line so far has a line end
  // The first matching section: whether it was found and has ended, and the
  // line a new key would follow (its last key line, else its header).
  bool inSection_ = false;
  bool sectionEnded_ = false;
  bool headerFound_ = false;
  std::uint64_t afterNext_ = 0;      // where that line ends, line end included
  bool afterEnded_ = false;          // it has a line end
  bool afterFollowedByLf_ = false;   // the next line is an empty one ending LF
  // The first matching key in it.
  bool keyFound_ = false;
  std::uint64_t valueBegin_ = 0;
  std::uint64_t valueEnd_ = 0;
  std::string oldValue_;
};

// Where IniUnset removes from the text (see IniText.h), found in one pass:
// edit() after Finish() is the removal, or nullopt when there is nothing to
// remove (no such section, or no such key in it).
class IniUnsetScan : public IniScan {
 public:
  // Without `key`, the whole first matching section.
  IniUnsetScan(std::string_view section, std::optional<std::string_view> key);
  std::optional<IniEdit> edit() const;
  bool sectionFound() const { return inSection_; }

 protected:
  void OnLine(const IniLine& line) override;

 private:
  std::string section_;
  std::optional<std::string> key_;
  bool inSection_ = false;
  bool done_ = false;       // the answer is known before the text's end
  bool keyFound_ = false;
  std::uint64_t begin_ = 0;  // the section's header, or the key's line
  std::uint64_t end_ = 0;    // where the removal ends, once done_
};

}  // namespace cfgcodec
