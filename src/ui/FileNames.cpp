// Folder part of a path and the file-exists test.
#include "ui/FileNames.h"

#include <QFileInfo>

#include <string_view>

#include "ui/shared/Text.h"

namespace {

#ifdef Q_OS_WIN
// The colon counts as well because a drive-relative path such as C:a.ini has no backslash.
constexpr std::u16string_view kDelimiters = u"\\:";
#else
constexpr std::u16string_view kDelimiters = u"/";
#endif

}  // namespace

QString ExtractFilePath(const QString& path) {
  return QString::fromStdU16String(cfgcodec::ExtractFilePath(path.toStdU16String(), kDelimiters));
}

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  // Both tests follow symbolic links: a dangling link counts as missing, a link to a folder as a
  // folder.
  return info.exists() && !info.isDir();
}
