// The merge by setting: each text laid out once by the line reader into what
// precedes the first section, its sections (a header and entries: keys, and
// stretches of lines the rules cannot place) and what follows the last
// setting; then ours is walked in order, each piece merged with its match in
// the base and in theirs, and theirs' additions placed after it.
#include "cfgcodec/ini/IniMerge.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "IniWords.h"
#include "cfgcodec/ini/IniScan.h"

namespace cfgcodec {

namespace {

// A header, a key or a stretch: the comment and blank lines above it, then
// its own lines, [leadBegin, lineBegin) and [lineBegin, end) of the text.
struct Entry {
  std::string id;  // its name folded and its place among duplicates
  bool stretch = false;
  std::size_t leadBegin = 0, lineBegin = 0, end = 0;
  std::size_t valueBegin = 0, valueEnd = 0;  // a key's trimmed value, from lineBegin
  bool key = false;
};

struct Section {
  std::string id;
  Entry header;
  std::size_t end = 0;  // where the next section's header lead starts
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> index;
};

struct Layout {
  std::string_view text;
  std::string_view preamble;
  std::vector<Section> sections;
  std::unordered_map<std::string, std::size_t> index;
  std::string_view tail;
  std::string lineEnd;  // the first line's end; empty when no line has one
  bool overlong = false;

  std::string_view Lead(const Entry& e) const { return text.substr(e.leadBegin, e.lineBegin - e.leadBegin); }
  std::string_view Line(const Entry& e) const { return text.substr(e.lineBegin, e.end - e.lineBegin); }
  std::string_view Whole(const Entry& e) const { return text.substr(e.leadBegin, e.end - e.leadBegin); }
  std::string_view Value(const Entry& e) const {
    return text.substr(e.lineBegin + e.valueBegin, e.valueEnd - e.valueBegin);
  }
  std::string_view Whole(const Section& s) const {
    return text.substr(s.header.leadBegin, s.end - s.header.leadBegin);
  }
  const Section* Find(const std::string& id) const {
    const auto found = index.find(id);
    return found == index.end() ? nullptr : &sections[found->second];
  }
};

// `hint`: where the entry stands when the sections hold the same entries in
// the same order up to it, as they mostly do; the index is asked otherwise.
const Entry* FindEntry(const Section* section, const std::string& id, std::size_t hint) {
  if (section == nullptr) return nullptr;
  if (hint < section->entries.size() && section->entries[hint].id == id) return &section->entries[hint];
  const auto found = section->index.find(id);
  return found == section->index.end() ? nullptr : &section->entries[found->second];
}

// Lays a text out as the reader sees it.
class LayoutScan : public IniScan {
 public:
  explicit LayoutScan(Layout& layout) : layout_(layout) {}

  void Done() {
    const std::size_t length = static_cast<std::size_t>(this->length());
    const std::size_t end = pending_ ? pendingBegin_ : length;
    if (layout_.sections.empty()) {
      layout_.preamble = layout_.text;
    } else {
      layout_.sections.back().end = end;
      layout_.tail = layout_.text.substr(end);
    }
    layout_.overlong = overlongLine().has_value();
  }

 protected:
  void OnLine(const IniLine& line) override {
    const std::size_t begin = static_cast<std::size_t>(line.begin);
    const std::size_t next = static_cast<std::size_t>(line.next());
    if (layout_.lineEnd.empty()) layout_.lineEnd = line.lineEnd;
    const bool blank = line.kind == IniLineKind::Other && ini::Trim(line.content).empty();
    if (blank || line.kind == IniLineKind::Comment) {
      if (!pending_) pendingBegin_ = begin;
      pending_ = true;
      return;
    }
    const std::size_t leadBegin = pending_ ? pendingBegin_ : begin;
    pending_ = false;
    if (line.kind == IniLineKind::Section) {
      if (layout_.sections.empty()) layout_.preamble = layout_.text.substr(0, leadBegin);
      else layout_.sections.back().end = leadBegin;
      Section section;
      section.id = Identity(layout_.index, line.name, layout_.sections.size());
      section.header = {section.id, false, leadBegin, begin, next, 0, 0};
      layout_.sections.push_back(std::move(section));
      stretchOpen_ = false;
      return;
    }
    if (layout_.sections.empty()) return;  // before the first section: the preamble
    Section& section = layout_.sections.back();
    if (line.kind == IniLineKind::Key) {
      Entry entry{Identity(section.index, line.name, section.entries.size()), false, leadBegin, begin, next,
                  static_cast<std::size_t>(line.valueBegin) - begin, static_cast<std::size_t>(line.valueEnd) - begin, true};
      section.entries.push_back(std::move(entry));
      stretchOpen_ = false;
      return;
    }
    if (stretchOpen_) {
      section.entries.back().end = next;  // the comments between come along
      return;
    }
    // A stretch is known by the entry it follows.
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // "literal" + std::string&&.
    std::string id = "~";
    if (!section.entries.empty()) id += section.entries.back().id;
    Entry entry{std::move(id), true, leadBegin, leadBegin, next, 0, 0};
    section.index.emplace(entry.id, section.entries.size());
    section.entries.push_back(std::move(entry));
    stretchOpen_ = true;
  }

 private:
  // "0:level" for the first name that folds to "level", "1:level" for the
  // second, and so on: the first place `known` has not taken, entered in it
  // for `at`. Duplicates are rare, so a name is looked up once as a rule.
  static std::string Identity(std::unordered_map<std::string, std::size_t>& known, std::string_view name,
                              std::size_t at) {
    std::string folded = ini::Folded(name);
    std::string id = "0:" + folded;
    for (std::size_t place = 1; !known.emplace(id, at).second; ++place) id = std::to_string(place) + ":" + folded;
    return id;
  }

  Layout& layout_;
  bool pending_ = false;
  std::size_t pendingBegin_ = 0;
  bool stretchOpen_ = false;
};

Layout Laid(std::string_view text) {
  Layout layout;
  layout.text = text;
  LayoutScan scan(layout);
  scan.Feed(text);
  scan.Finish();
  scan.Done();
  return layout;
}

// The merged text as it grows.
class Output {
 public:
  Output(const MergeMarkers& markers, std::string lineEnd) : markers_(markers), lineEnd_(std::move(lineEnd)) {
    markers_.lineEnd = lineEnd_.empty() ? "\n" : lineEnd_;
  }

  // Whole lines; a last line without an end gets one when more follows.
  void Add(std::string_view piece) {
    if (piece.empty()) return;
    EndLine();
    text_.append(piece);
  }
  // Lines from theirs, with ours' line ends.
  void AddTheirs(std::string_view piece) { Add(Adopted(piece)); }

  void Conflict(std::string_view base, std::string_view ours, std::string_view theirs) {
    EndLine();
    AppendConflict(text_, base, ours, theirs, markers_);
    ++conflicts_;
  }

  // The line merge of a stretch each side may have changed.
  void Stretch(std::string_view base, std::string_view ours, std::string_view theirs) {
    if (ours == theirs || theirs == base) return Add(ours);
    if (ours == base) return Add(theirs);
    std::string merged;
    conflicts_ += LineMerge(base, ours, theirs, markers_, merged);
    Add(merged);
  }

  // `piece` with each line's end made ours'.
  std::string Adopted(std::string_view piece) const {
    if (lineEnd_.empty()) return std::string(piece);
    std::string adopted;
    adopted.reserve(piece.size());
    for (std::size_t at = 0; at < piece.size();) {
      const std::size_t stop = piece.find_first_of("\r\n", at);
      if (stop == std::string_view::npos) {
        adopted.append(piece.substr(at));
        break;
      }
      adopted.append(piece.substr(at, stop - at)).append(lineEnd_);
      at = stop + (piece.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
    }
    return adopted;
  }

  IniMergeResult Result() && { return {std::move(text_), conflicts_}; }

 private:
  void EndLine() {
    if (text_.empty() || text_ == ini::kByteOrderMark) return;
    if (text_.back() != '\n' && text_.back() != '\r') text_.append(markers_.lineEnd);
  }

  MergeMarkers markers_;
  std::string lineEnd_;
  std::string text_;
  std::size_t conflicts_ = 0;
};

class Merger {
 public:
  Merger(const Layout& base, const Layout& ours, const Layout& theirs, Output& out)
      : base_(base), ours_(ours), theirs_(theirs), out_(out) {}

  void Run() {
    out_.Stretch(base_.preamble, ours_.preamble, theirs_.preamble);
    for (const Section& section : ours_.sections)
      MergeSection(base_.Find(section.id), &section, theirs_.Find(section.id));
    for (const Section& section : theirs_.sections)
      if (ours_.Find(section.id) == nullptr) MergeSection(base_.Find(section.id), nullptr, &section);
    out_.Stretch(base_.tail, ours_.tail, theirs_.tail);
  }

 private:
  // A section or setting that one side lacks: added on the other side, or
  // removed on one side. A removal stands only where the other side left it
  // as it was; otherwise the two conflict.
  template <typename Part>
  void MergeOneSided(const Part* base, const Part* ours, const Part* theirs) {
    const std::string_view kept = ours ? ours_.Whole(*ours) : theirs_.Whole(*theirs);
    if (base == nullptr) return ours ? out_.Add(kept) : out_.AddTheirs(kept);
    if (kept == base_.Whole(*base)) return;
    if (ours) return out_.Conflict(base_.Whole(*base), kept, {});
    return out_.Conflict(base_.Whole(*base), {}, out_.Adopted(kept));
  }

  void MergeSection(const Section* base, const Section* ours, const Section* theirs) {
    if (ours == nullptr || theirs == nullptr) return MergeOneSided(base, ours, theirs);
    const Entry* baseHeader = base ? &base->header : nullptr;
    MergeLead(baseHeader, ours->header, theirs->header);
    MergeLine(baseHeader, ours->header, theirs->header);
    for (std::size_t i = 0; i < ours->entries.size(); ++i) {
      const Entry& entry = ours->entries[i];
      MergeEntry(FindEntry(base, entry.id, i), &entry, FindEntry(theirs, entry.id, i));
    }
    for (std::size_t i = 0; i < theirs->entries.size(); ++i) {
      const Entry& entry = theirs->entries[i];
      if (FindEntry(ours, entry.id, i) == nullptr) MergeEntry(FindEntry(base, entry.id, i), nullptr, &entry);
    }
  }

  void MergeEntry(const Entry* base, const Entry* ours, const Entry* theirs) {
    if (ours == nullptr || theirs == nullptr) return MergeOneSided(base, ours, theirs);
    if (ours->stretch || theirs->stretch)
      return out_.Stretch(base ? base_.Whole(*base) : std::string_view(), ours_.Whole(*ours), theirs_.Whole(*theirs));
    MergeLead(base, *ours, *theirs);
    MergeLine(base, *ours, *theirs);
  }

  void MergeLead(const Entry* base, const Entry& ours, const Entry& theirs) {
    const std::string_view o = ours_.Lead(ours), t = theirs_.Lead(theirs);
    const std::string_view b = base ? base_.Lead(*base) : std::string_view();
    if (o == t || t == b) return out_.Add(o);
    if (o == b) return out_.AddTheirs(t);
    out_.Stretch(b, o, out_.Adopted(t));
  }

  // A header's or a key's own line. A key whose value only one side changed
  // takes that value, whatever else about the line (spaces, the name's case)
  // the other side changed.
  void MergeLine(const Entry* base, const Entry& ours, const Entry& theirs) {
    const std::string_view o = ours_.Line(ours), t = theirs_.Line(theirs);
    if (base == nullptr) {
      // Added on both sides: one setting when the values agree.
      if (o == t || !ours.key || ours_.Value(ours) == theirs_.Value(theirs))
        return out_.Add(o);
      return out_.Conflict({}, o, out_.Adopted(t));
    }
    const std::string_view b = base_.Line(*base);
    if (o == t || t == b) return out_.Add(o);
    if (o == b) return out_.AddTheirs(t);
    if (ours.key) {
      const std::string_view ov = ours_.Value(ours), tv = theirs_.Value(theirs), bv = base_.Value(*base);
      if (ov == tv || tv == bv) return out_.Add(o);
      if (ov == bv) {
        std::string line(o.substr(0, ours.valueBegin));
        line.append(tv).append(o.substr(ours.valueEnd));
        return out_.Add(line);
      }
    }
    out_.Conflict(b, o, out_.Adopted(t));
  }

  const Layout& base_;
  const Layout& ours_;
  const Layout& theirs_;
  Output& out_;
};

}  // namespace

IniMergeResult IniMerge(std::string_view base, std::string_view ours, std::string_view theirs,
                        const MergeMarkers& markers) {
  if (ours == theirs || theirs == base) return {std::string(ours), 0};
  if (ours == base) return {std::string(theirs), 0};
  const Layout b = Laid(base), o = Laid(ours), t = Laid(theirs);
  Output out(markers, o.lineEnd);
  if (b.overlong || o.overlong || t.overlong) {
    // Not INI text: only lines can be merged.
    out.Stretch(base, ours, theirs);
    return std::move(out).Result();
  }
  Merger(b, o, t, out).Run();
  return std::move(out).Result();
}

}  // namespace cfgcodec
