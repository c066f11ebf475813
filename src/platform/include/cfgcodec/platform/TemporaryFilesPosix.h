// The temporary files only POSIX has: unnamed files (O_TMPFILE) that are given
// a name later, and the removal of named temporary files when SIGINT, SIGTERM
// or SIGHUP ends the process. Included only by POSIX sources.
#pragma once

#include <string>

#include "cfgcodec/platform/Files.h"

namespace cfgcodec::platform {

// An unnamed file for reading and writing in `folder` that NameUnnamedFile
// can name later, created with `mode` less the umask (or as the folder's
// default ACL says), owner-only by default: nobody else can open a file that
// has no name. Invalid with errno otherwise: EOPNOTSUPP where it could never
// be named (no /proc), or what the system said.
FileHandle OpenNameableUnnamedFile(const std::string& folder, unsigned mode = 0600);

// Whether an open that failed with `error` means the folder's filesystem makes
// no unnamed files, so that a named one must take its place.
bool NoUnnamedFiles(int error);

// Gives the unnamed file behind `fd` the name `path`. False with errno,
// EEXIST when something else has that name.
bool NameUnnamedFile(int fd, const std::string& path);

// Removes from `folder` the temporary files a killed run of ours left there:
// regular files with our temporary names (IsTemporaryName), of this process's
// user, that no live run holds locked. Every run holds the lock of each of
// its temporary files that has, or may get, a name, for as long as the file
// exists (LockExclusive). Looks at each folder once per process; what cannot
// be removed stays, unreported.
void RemoveLeftoverTemporaryFiles(const std::string& folder);

// Arms the removal of the named temporary file at `path` should SIGINT,
// SIGTERM or SIGHUP end the process, once the program has asked for that
// (CleanUpTemporaryFilesOnSignals in TemporaryFiles.h), however many are
// armed at once. Returns the slot to
// pass to UnregisterFromCleanup, or -1 for a path too long to hold.
int RegisterForCleanup(const std::string& path);

// Disarms a slot RegisterForCleanup gave (nothing for -1) and sets it to -1.
void UnregisterFromCleanup(int& slot);

}  // namespace cfgcodec::platform
