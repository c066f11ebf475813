// A library that must never run inside the window program: a plugin object
// with the metadata of a platform theme, keyed by the names Qt asks for on the
// offscreen and X11 platforms, whose constructor creates the file named by
// CFGCODEC_PLUGIN_MARKER. Planted in a folder named -platformpluginpathz
// beside an empty file named -platformpluginpath, it is what `cfgcodec-gui *`
// there would load if Qt read its options from the program's arguments.
#include <QObject>
#include <QtPlugin>

#include <cstdio>
#include <cstdlib>
#include <memory>

class MarkerPlugin final : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE "MarkerPlugin.json")

 public:
  MarkerPlugin() {
    const char* marker = std::getenv("CFGCODEC_PLUGIN_MARKER");
    if (marker == nullptr) return;
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(marker, "w"), &std::fclose);
  }
};

#include "MarkerPlugin.moc"
