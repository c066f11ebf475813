// INI text split into lines as it arrives, each line classified once, and the
// readings and the set's change built from the lines (the rules are in
// IniText.h). A line that lies wholly inside a piece is read where it is;
// only a line cut by a piece's end is copied, so memory is the longest line,
// and never more than kIniLongestLine.
#include "cfgcodec/ini/IniScan.h"

#include <algorithm>
#include <cstring>

#include "IniWords.h"

namespace cfgcodec {

using ini::Folded;
using ini::IsBlank;
using ini::kByteOrderMark;
using ini::NamesMatch;
using ini::Trim;
using ini::Unquoted;

namespace {

// A line's kind, name and value, from its content alone:
//  - only blanks: nothing; first non-blank ';': a comment;
//  - first non-blank '[': a header whose name runs to the first ']' (nothing
//    without one: neither a header nor a key);
//  - otherwise a key when it holds '=': the name before the first one, the
//    value after it.
// `valueBegin` and `valueEnd` are offsets in the content.
void Classify(std::string_view content, IniLine& line, std::size_t& valueBegin, std::size_t& valueEnd) {
  std::size_t lead = 0;
  while (lead < content.size() && IsBlank(content[lead])) ++lead;
  if (lead == content.size()) return;
  if (content[lead] == ';') {
    line.kind = IniLineKind::Comment;
    return;
  }
  if (content[lead] == '[') {
    const std::size_t close = content.find(']', lead + 1);
    if (close == std::string_view::npos) return;
    line.kind = IniLineKind::Section;
    line.name = Trim(content.substr(lead + 1, close - lead - 1));
    return;
  }
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return;
  line.kind = IniLineKind::Key;
  line.name = Trim(content.substr(0, equals));
  valueBegin = equals + 1;
  valueEnd = content.size();
  while (valueBegin < valueEnd && IsBlank(content[valueBegin])) ++valueBegin;
  while (valueEnd > valueBegin && IsBlank(content[valueEnd - 1])) --valueEnd;
  line.value = content.substr(valueBegin, valueEnd - valueBegin);
}

// The next CR or LF at or after `from`, or the piece's size. Each of the two
// is searched for once and remembered until passed, so a text with only one
// kind of line end is not searched again for the other at every line.
class LineBreakFinder {
 public:
  explicit LineBreakFinder(std::string_view piece) : piece_(piece) {}

  std::size_t Next(std::size_t from) {
    if (nextCr_ == kNotSearched || nextCr_ < from) nextCr_ = Find('\r', from);
    if (nextLf_ == kNotSearched || nextLf_ < from) nextLf_ = Find('\n', from);
    return std::min(nextCr_, nextLf_);
  }

 private:
  std::size_t Find(char c, std::size_t from) const {
    const void* found = std::memchr(piece_.data() + from, c, piece_.size() - from);
    return found == nullptr ? piece_.size() : static_cast<std::size_t>(static_cast<const char*>(found) - piece_.data());
  }

  static constexpr std::size_t kNotSearched = ~std::size_t{0};

  std::string_view piece_;
  std::size_t nextCr_ = kNotSearched;  // the piece's size when there is none
  std::size_t nextLf_ = kNotSearched;
};

}  // namespace

void IniScan::Feed(std::string_view piece) {
  if (overlongLine_) return;
  if (!headDone_) {
    // A mark split over pieces is still a mark: hold the first three bytes.
    const std::size_t take = std::min(piece.size(), kByteOrderMark.size() - head_.size());
    head_.append(piece.substr(0, take));
    piece.remove_prefix(take);
    if (head_.size() < kByteOrderMark.size()) return;
    headDone_ = true;
    if (head_ == kByteOrderMark) {
      position_ = lineBegin_ = kByteOrderMark.size();
    } else {
      const std::string head = std::move(head_);
      Split(head);
    }
    head_.clear();
  }
  Split(piece);
}

void IniScan::Finish() {
  if (overlongLine_) return;
  if (!headDone_) {
    headDone_ = true;  // fewer than three bytes: no mark
    const std::string head = std::move(head_);
    head_.clear();
    Split(head);
  }
  if (crPending_) {
    crPending_ = false;
    Emit(partial_, "\r");
  } else if (position_ > lineBegin_) {
    Emit(partial_, "");
  }
}

void IniScan::Split(std::string_view piece) {
  std::size_t at = 0;
  if (crPending_ && !piece.empty()) {
    crPending_ = false;
    if (piece.front() == '\n') {
      ++position_;
      ++at;
      Emit(partial_, "\r\n");
    } else {
      Emit(partial_, "\r");
    }
  }
  LineBreakFinder finder(piece);
  while (at < piece.size() && !overlongLine_) {
    const std::size_t stop = finder.Next(at);
    if (!Fits(partial_.size() + (stop - at))) return;
    position_ += stop - at;
    if (stop == piece.size()) {
      partial_.append(piece.substr(at));
      return;
    }
    std::string_view content = piece.substr(at, stop - at);
    if (!partial_.empty()) {
      partial_.append(content);
      content = partial_;
    }
    if (piece[stop] == '\n') {
      ++position_;
      at = stop + 1;
      Emit(content, "\n");
    } else if (stop + 1 == piece.size()) {
      // A CR at the piece's end: CRLF or a lone CR, as the next piece tells.
      ++position_;
      if (partial_.empty()) partial_.assign(content);
      crPending_ = true;
      return;
    } else {
      const bool crlf = piece[stop + 1] == '\n';
      position_ += crlf ? 2u : 1u;
      at = stop + (crlf ? 2u : 1u);
      Emit(content, crlf ? "\r\n" : "\r");
    }
  }
}

bool IniScan::Fits(std::size_t length) {
  if (length <= kIniLongestLine) return true;
  overlongLine_ = lines_ + 1;
  std::string().swap(partial_);  // what it held is given back now
  crPending_ = false;
  return false;
}

void IniScan::Emit(std::string_view content, std::string_view lineEnd) {
  ++lines_;
  IniLine line;
  line.content = content;
  line.lineEnd = lineEnd;
  line.begin = lineBegin_;
  std::size_t valueBegin = content.size();
  std::size_t valueEnd = content.size();
  Classify(content, line, valueBegin, valueEnd);
  line.valueBegin = line.begin + valueBegin;
  line.valueEnd = line.begin + valueEnd;
  OnLine(line);
  lineBegin_ = position_;
  partial_.clear();
}

IniValueScan::IniValueScan(std::string_view section, std::string_view key)
    : section_(Trim(section)), key_(Trim(key)) {}

void IniValueScan::OnLine(const IniLine& line) {
  if (done_) return;
  if (line.kind == IniLineKind::Section) {
    // The first matching section ends at the next header, whatever its name.
    if (inSection_) done_ = true;
    else inSection_ = NamesMatch(line.name, section_);
    return;
  }
  if (inSection_ && line.kind == IniLineKind::Key && NamesMatch(line.name, key_)) {
    value_ = std::string(Unquoted(line.value));
    done_ = true;
  }
}

void IniSectionNamesScan::OnLine(const IniLine& line) {
  if (line.kind == IniLineKind::Section && seen_.insert(Folded(line.name)).second)
    names_.emplace_back(line.name);
}

void IniSettingsScan::OnLine(const IniLine& line) {
  if (line.kind == IniLineKind::Section) {
    reading_ = seenSections_.insert(Folded(line.name)).second;
    if (reading_) {
      sections_.push_back({std::string(line.name), {}});
      seenKeys_.clear();
    }
    return;
  }
  if (reading_ && line.kind == IniLineKind::Key && seenKeys_.insert(Folded(line.name)).second)
    sections_.back().settings.push_back({std::string(line.name), std::string(Unquoted(line.value))});
}

IniKeyNamesScan::IniKeyNamesScan(std::string_view section) : section_(Trim(section)) {}

void IniKeyNamesScan::OnLine(const IniLine& line) {
  if (done_) return;
  if (line.kind == IniLineKind::Section) {
    if (names_) done_ = true;
    else if (NamesMatch(line.name, section_)) names_.emplace();
    return;
  }
  if (names_ && line.kind == IniLineKind::Key && seen_.insert(Folded(line.name)).second)
    names_->emplace_back(line.name);
}

IniSetScan::IniSetScan(std::string_view section, std::string_view key, std::string_view value,
                       std::string_view defaultLineEnd)
    : section_(Trim(section)), key_(Trim(key)), value_(Trim(value)), lineEnd_(defaultLineEnd) {}

void IniSetScan::OnLine(const IniLine& line) {
  if (!anyLine_) {
    anyLine_ = true;
    if (!line.lineEnd.empty()) lineEnd_ = line.lineEnd;
  }
  lastLineEnded_ = !line.lineEnd.empty();
  if (headerFound_ && line.begin == afterNext_) afterFollowedByLf_ = line.content.empty() && line.lineEnd == "\n";
  if (sectionEnded_) return;

  const auto follow = [&] {
    afterNext_ = line.next();
    afterEnded_ = !line.lineEnd.empty();
    afterFollowedByLf_ = false;
  };
  if (line.kind == IniLineKind::Section) {
    if (inSection_) {
      sectionEnded_ = true;
    } else if (NamesMatch(line.name, section_)) {
      inSection_ = headerFound_ = true;
      follow();
    }
    return;
  }
  if (!inSection_ || line.kind != IniLineKind::Key) return;
  follow();  // the section's last key line so far
  if (!keyFound_ && NamesMatch(line.name, key_)) {
    keyFound_ = true;
    valueBegin_ = line.valueBegin;
    valueEnd_ = line.valueEnd;
    oldValue_ = line.value;
  }
}

std::optional<IniEdit> IniSetScan::edit() const {
  if (keyFound_) {
    // In place of the trimmed old value; everything around it stays.
    if (oldValue_ == value_) return std::nullopt;
    return IniEdit{valueBegin_, valueEnd_, value_};
  }
  const std::string keyLine = key_ + "=" + value_ + lineEnd_;
  if (headerFound_) {
    // A new line right after the section's last key line, or its header.
    IniEdit edit{afterNext_, afterNext_, (afterEnded_ ? "" : lineEnd_) + keyLine};
    // A lone CR right before the next line's LF would join them into one
    // CRLF and swallow that (blank) line: this one line ends CRLF instead.
    if (edit.insert.back() == '\r' && afterFollowedByLf_) edit.insert.push_back('\n');
    return edit;
  }
  // A new section at the end, on a line of its own.
  const std::string separator = anyLine_ && !lastLineEnded_ ? lineEnd_ : "";
  return IniEdit{length(), length(), separator + "[" + section_ + "]" + lineEnd_ + keyLine};
}

IniUnsetScan::IniUnsetScan(std::string_view section, std::optional<std::string_view> key)
    : section_(Trim(section)) {
  if (key) key_ = std::string(Trim(*key));
}

void IniUnsetScan::OnLine(const IniLine& line) {
  if (done_) return;
  if (line.kind == IniLineKind::Section) {
    if (inSection_) {
      // The first matching section ends at the next header, whatever its name.
      done_ = true;
      end_ = line.begin;
    } else if (NamesMatch(line.name, section_)) {
      inSection_ = true;
      begin_ = line.begin;
    }
    return;
  }
  if (inSection_ && key_ && line.kind == IniLineKind::Key && NamesMatch(line.name, *key_)) {
    keyFound_ = done_ = true;
    begin_ = line.begin;
    end_ = line.next();
  }
}

std::optional<IniEdit> IniUnsetScan::edit() const {
  if (!inSection_) return std::nullopt;
  if (key_) {
    if (!keyFound_) return std::nullopt;
    return IniEdit{begin_, end_, {}};
  }
  // A last section runs to the end of the text.
  return IniEdit{begin_, done_ ? end_ : length(), {}};
}

}  // namespace cfgcodec
