// Folder part of a path and the file-exists test.
#include "ui/FileNames.h"

#include <QFileInfo>
#include <QStringView>

namespace {

#ifdef Q_OS_WIN
constexpr QStringView kDelimiters = u"\\:";
#else
constexpr QStringView kDelimiters = u"/";
#endif

}  // namespace

QString ExtractFilePath(const QString& path) {
  for (qsizetype i = path.size(); i > 0; --i) {
    if (kDelimiters.contains(path[i - 1])) return path.left(i);
  }
  return QString();
}

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return info.exists() && !info.isDir();
}
