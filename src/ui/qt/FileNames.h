// The two file-name operations of the window: the folder part of a path and
// the test that a path names a file.
#pragma once

#include <QString>

// Everything up to and including the last separator the window knows (the
// platform's WindowFolderPart); empty when the path holds none.
QString ExtractFilePath(const QString& path);

// True when `path` names an existing entry that is not a folder, following
// symbolic links; false for an empty path, a missing or unreachable entry and
// a folder.
bool FileExists(const QString& path);
