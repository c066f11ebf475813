// Folder part of a path and the file-exists test.
#include "FileNames.h"

#include <QFileInfo>
#include <QStringView>

#include <string_view>

#include "cfgcodec/platform/Paths.h"

// Measures the folder part through a view of the caller's UTF-16 data, then cuts that many code
// units from the left of the original string.
QString ExtractFilePath(const QString& path) {
  const QStringView view(path);
  const std::u16string_view text(view.utf16(), static_cast<std::size_t>(view.size()));
  return path.left(static_cast<qsizetype>(cfgcodec::platform::WindowFolderPart(text).size()));
}

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  // A link whose target is gone counts as missing.
  return info.exists() && !info.isDir();
}
