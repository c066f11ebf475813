// INI text read the way the system's private-profile services read it, and
// the changes the command line makes to it: setting a value where it stands,
// and removing a key or a section, every other byte kept. Pure text in, text out; no files.
//
// The rules (docs/ini.md lists them with examples):
//  - lines end at LF, CRLF or a lone CR; a UTF-8 byte-order mark at the start
//    of the text is kept but is never part of a name;
//  - a line whose first character other than spaces and tabs is `;` is a
//    comment;
//  - `[name]` opens a section: the name runs to the first `]`, anything after
//    it on the line is ignored; a `[` line without `]` is ignored (it is
//    neither a header nor a key, and the section above it goes on); `[]` is
//    the section of the empty name;
//  - `name=value` is a key of the section above it: the name runs to the first
//    `=`, so a value may hold `=`, and `;` inside a value is part of it;
//    lines with no `=` and keys before the first section belong to no
//    section and are never found;
//  - spaces and tabs around section names, key names and values are trimmed;
//  - names match without regard to ASCII case; the first matching section,
//    and the first matching key in it, win;
//  - a value wholly inside one pair of matching quotes (`"..."` or `'...'`,
//    two characters at least: the first and last characters) loses them when
//    it is read.
// The section, key and value arguments below are trimmed the same way before
// use. Text is bytes: NUL and non-ASCII bytes are ordinary characters; a
// file's text reaches these functions as IniEncoding.h decodes it (UTF-16 and
// code pages in UTF-8), and a changed text goes back through its encoder.
// These functions are the scans of IniScan.h, so nothing after a line longer
// than kIniLongestLine is read; the command line refuses such a text outright.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cfgcodec {

// The value of `key` in `section` as a reader sees it (trimmed, quotes
// removed); nullopt when the section or the key is missing.
std::optional<std::string> IniGetValue(std::string_view text, std::string_view section,
                                       std::string_view key);

// The section names in the order they first appear, each once (the first
// spelling of names that match).
std::vector<std::string> IniSectionNames(std::string_view text);

// The key names of the first matching section, in order, each once; nullopt
// when there is no such section.
std::optional<std::vector<std::string>> IniKeyNames(std::string_view text, std::string_view section);

// Why `section`, `key` and `value` cannot be set without changing the file's
// structure, as a short reason for a message ("a key name cannot hold '='");
// empty when they can. Refused: a value holding CR or LF; a key name that is
// empty after trimming; a section or key name that holds `]`, `=`, CR or
// LF, or starts with `;` or `[` once trimmed. The empty section name is the
// section `[]`.
std::string IniSetRefusal(std::string_view section, std::string_view key, std::string_view value);

// `text` with `key` in `section` set to `value` (which IniSetRefusal accepted):
//  - an existing key (the first match in the first matching section) gets the
//    new value in place of its trimmed old one; the spaces around it, the name
//    as spelt and the line end stay;
//  - a missing key goes on a new line right after the last key line of the
//    section (after its header when it has none);
//  - a missing section goes at the end, after a line end if the text's last
//    line lacked one (none in an empty text or one of only a byte-order
//    mark), as `[section]` and `key=value` lines;
//  - the value is written trimmed, as given otherwise (quotes and all);
//  - every line added ends with the line end of the text's first line, or
//    `defaultLineEnd` when the text has none; only where that is a lone CR
//    and the next line is an empty one ending LF (which the CR would join
//    into one CRLF, losing that line) the added line ends CRLF;
//  - every other byte stays as it was.
std::string IniSetValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value, std::string_view defaultLineEnd);

// `text` with settings removed as the private-profile services remove them;
// nullopt when there is nothing to remove:
//  - with `key`: the first matching key line of the first matching section,
//    its line end included;
//  - without: the first matching section, from its header up to the next
//    header (or the end of the text), whatever lies between;
//  - a later duplicate of what was removed then answers a reading;
//  - every other byte stays as it was.
std::optional<std::string> IniUnset(std::string_view text, std::string_view section,
                                    std::optional<std::string_view> key);

}  // namespace cfgcodec
