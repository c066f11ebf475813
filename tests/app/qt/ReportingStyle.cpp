// A style plugin through which a test reads the real window program running
// on Qt's offscreen platform, where nothing outside the process can look at
// its window. Loaded the way the toolkit documents, from the environment
// (QT_PLUGIN_PATH holding styles/, QT_STYLE_OVERRIDE=cfgcodec-report), it
// waits for the main window to show, writes into the file named by
// CFGCODEC_WINDOW_REPORT the arguments Qt was given, the platform, and each
// path field's name and text, one per line, then closes the window, so the
// program ends by itself once the report is complete.
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStylePlugin>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

QByteArray Report(const QWidget& window) {
  QByteArray report = "arguments: " + QCoreApplication::arguments().join(u' ').toUtf8() + '\n';
  report += "platform: " + QGuiApplication::platformName().toUtf8() + '\n';
  for (const QLineEdit* field : window.findChildren<QLineEdit*>())
    report += field->objectName().toUtf8() + ": " + field->text().toUtf8() + '\n';
  return report;
}

void ReportAndClose(QWidget& window) {
  QFile file(qEnvironmentVariable("CFGCODEC_WINDOW_REPORT"));
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(Report(window));
  window.close();
}

class ReportingStyle final : public QProxyStyle {
 public:
  ReportingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    if (m_reportDue || !widget->isWindow() || !widget->inherits("TForm1")) return;
    m_reportDue = true;
    // Polished while it is being shown: the report waits for the event loop.
    QTimer::singleShot(0, widget, [widget] { ReportAndClose(*widget); });
  }
  using QProxyStyle::polish;

 private:
  bool m_reportDue = false;
};

}  // namespace

class ReportingStylePlugin final : public QStylePlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "ReportingStyle.json")

 public:
  // Qt's style factory takes ownership of the style returned.
  QStyle* create(const QString& key) override {
    if (key.compare(QStringLiteral("cfgcodec-report"), Qt::CaseInsensitive) != 0) return nullptr;
    return std::make_unique<ReportingStyle>().release();
  }
};

#include "ReportingStyle.moc"
