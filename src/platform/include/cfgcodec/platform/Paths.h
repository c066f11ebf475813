// Paths as this system spells them, with one rule for where a folder ends:
// "/" on POSIX; "\", "/" and the drive's ":" on Windows, where "C:x" is x in
// the current folder of drive C:. The rule is chosen when the project is
// built (PathsPosix.cpp, PathsWin.cpp). These functions read text only;
// none of them asks the file system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cfgcodec::platform {

// The separator put between a folder and a name: '/' on POSIX, '\' on Windows.
char PathSeparator();

// The longest path, in bytes, that this system's calls take: PATH_MAX less
// its terminating NUL on POSIX; on Windows the 32,767 UTF-16 units of a long
// path at three bytes of UTF-8 each, the most one unit can take.
std::size_t LongestPath();

// Whether `c` ends a folder in a path of this system.
bool IsPathSeparator(char c);

// The folder part of `path` with its trailing separator; empty when the path
// holds none ("a/b.ini" gives "a/"; on Windows "C:b.ini" gives "C:").
std::string_view FolderPart(std::string_view path);
std::u16string_view FolderPart(std::u16string_view path);

// What follows the folder part: the name, empty when the path ends in a
// separator.
std::string_view NamePart(std::string_view path);

// `name` in `folder`: a separator goes between them unless `folder` is empty
// or already ends in one, so on Windows "C:" and "x" give "C:x" (x in the
// current folder of drive C:), not "C:\x".
std::string JoinPath(std::string_view folder, std::string_view name);

// `folder` (a folder part) without its trailing separator, the form system
// calls that take a folder expect, unless it is a root that needs it: "/";
// on Windows "\", "C:\" and "C:" (a drive's current folder, its colon kept).
std::string_view WithoutTrailingSeparator(std::string_view folder);

// The folder that holds `path`, as a name for the system calls: "." when the
// path has no folder part, else its folder part WithoutTrailingSeparator.
std::string_view ParentFolder(std::string_view path);

// Whether `path` names the same file whatever the current folder is: "/..."
// on POSIX; on Windows a drive's root ("C:\...", "C:/...") or a network or
// device path ("\\server\share\...", "\\?\..."), but not "\x" (the root of
// the current drive) or "C:x".
// Windows: whether `path` names an alternate data stream of a file
// ("notes.cfg:extra", "x.ini::$DATA") rather than a file: a colon after the
// drive's. Such a stream is no file to read or replace. Never on POSIX, where
// a colon is part of a name.
bool NamesDataStream(std::string_view path);

bool IsAbsolutePath(std::string_view path);

// Walks a path one folder at a time: when `rest` holds a separator, `folder`
// becomes the text before the first one, `rest` what follows it, and the
// result is true; otherwise both are left alone and `rest` is the last part.
bool SplitFirstFolder(std::string_view& rest, std::string_view& folder);

// The window's folder part, as its file-name function gives it: everything up
// to and including the last separator the window knows, empty when there is
// none. On Windows those are "\" and the drive's ":" only, so a "/" stays in
// the name there ("C:\cfg/b.ini" gives "C:\"); on POSIX "/", as above.
std::u16string_view WindowFolderPart(std::u16string_view path);

// The name after the last "\" or "/" on every system, a drive's ":" being no
// separator here: how the accessor names the decoded copy of an encoded file,
// so that a path gives the same copy whichever system it came from.
std::string_view NameAfterLastSlash(std::string_view path);

// The part after the last "/" of a path written with "/" alone, as patterns
// are and paths made so to be matched against them.
std::string_view NameAfterLastForwardSlash(std::string_view path);

// Whether `text` holds a "/", "\" or ":", each of which ends a folder or a
// drive on some system: a name that must stay one name beside another on
// every system holds none.
bool HoldsAnySeparator(std::string_view text);

}  // namespace cfgcodec::platform
