#include "rampolo_application.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QWindow>
#include <cstdio>
#include <QTimer>

#include "focus_ring_style.h"
#include "main_dialog.h"
#include "platform.h"
#include "ui_texts.h"
#include "video_card.h"
#include "version.h"

// The icons live in the UI library, which is static: without this the
// linker drops their registration and the window shows a generic icon.
// (Q_INIT_RESOURCE must be used outside any namespace.)
static void initResources() { Q_INIT_RESOURCE(rampolo); }

namespace rampolo {

RampoloApplication::RampoloApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Rampolo"));
    setApplicationVersion(QString::fromLatin1(kVersion));
    // The version record's description; the desktop entry carries it too.
    setProperty("applicationDescription", QString::fromLatin1(kDescription));
    setDesktopFileName(QStringLiteral("io.rampolo.Rampolo"));
    initResources();
    QIcon icon;
    for (const char* size : {"16", "32", "128"})
        icon.addFile(QStringLiteral(":/rampolo/icon%1.png").arg(QLatin1String(size)));
    setWindowIcon(icon);
    // Over the style chosen (the platform's, or -style and QT_STYLE_OVERRIDE).
    setStyle(new FocusRingStyle(style()->name()));
}

int RampoloApplication::run(Platform& platform, const QString& file)
{
    if (!platform.osVersionSupported()) {
        platform.message(nullptr, MessageKind::Error, QString::fromLatin1(texts::kOldWindowsText),
                         QString::fromLatin1(texts::kOldWindowsCaption));
        return 1;
    }
    MainDialog dialog(platform);
    // Once the dialog is on screen, so a failure's box stands over it.
    if (!file.isEmpty())
        QTimer::singleShot(0, &dialog, [&dialog, file] { dialog.openProfile(file); });
    dialog.exec();
    return 0;
}

namespace {

// The desktop as it is, except that boxes are written to standard error
// instead of waiting for someone to close them.
class UnattendedPlatform : public Platform {
public:
    explicit UnattendedPlatform(Platform& inner) : inner_(inner) {}
    std::optional<QString> openFile(QWidget*, const OpenFileRequest&) override { return std::nullopt; }
    std::optional<ChosenFile> saveFile(QWidget*, const SaveFileRequest&) override { return std::nullopt; }
    void message(QWidget*, MessageKind, const QString& text, const QString& caption, const QString& details) override
    {
        std::fprintf(stderr, "%s: %s%s%s\n", qPrintable(caption), qPrintable(QString(text).replace('\n', ' ')),
                     details.isEmpty() ? "" : " - ", qPrintable(details));
    }
    bool confirm(QWidget*, const QString&, const QString&) override { return false; }
    std::unique_ptr<display::VideoCard> openVideoCard(QString& reason) override { return inner_.openVideoCard(reason); }
    void openFolder(const QString&) override {}
    void showHelp(QWidget*, const QString&) override {}
    QString documentsFolder() override { return inner_.documentsFolder(); }
    QString programPath() override { return inner_.programPath(); }
    bool osVersionSupported() override { return inner_.osVersionSupported(); }
    QString profileFolder() override { return inner_.profileFolder(); }
    bool fileExists(const QString& path) override { return inner_.fileExists(path); }
    QString helpExtension() override { return inner_.helpExtension(); }
    // Changes nothing outside the program.
    ProgramRun runCli(const QStringList&) override { return {}; }
    std::optional<RunningKeeper> runningKeeper() override { return inner_.runningKeeper(); }
    std::optional<display::NightLightReport> keeperNightLight() override { return inner_.keeperNightLight(); }
    bool nightLightToolRuns() override { return inner_.nightLightToolRuns(); }
    bool askKeeperToCheck(QString&) override { return false; }
    bool assignColordProfile(const QString&, const QString&, QString&) override { return false; }

private:
    Platform& inner_;
};

} // namespace

int RampoloApplication::selfTest(Platform& desktop, const QString& file)
{
    UnattendedPlatform platform(desktop);
    MainDialog dialog(platform);
    dialog.show();
    const bool loaded = dialog.openProfile(file);
    QElapsedTimer waited;
    waited.start();
    while (!(dialog.windowHandle() && dialog.windowHandle()->isExposed()) && waited.elapsed() < 10000)
        processEvents(QEventLoop::AllEvents, 50);
    const bool exposed = dialog.windowHandle() && dialog.windowHandle()->isExposed();
    const bool painted = exposed && !dialog.grab().isNull();
    const VcgtTable& t = dialog.table();
    std::printf("self-test: platform %s, window %s %dx%d, %s %s: red %s green %s blue %s\n", qPrintable(platformName()),
                exposed ? "shown" : "not shown", dialog.width(), dialog.height(), loaded ? "loaded" : "could not load",
                qPrintable(file), t.midpointText(Red).c_str(), t.midpointText(Green).c_str(),
                t.midpointText(Blue).c_str());
    std::fflush(stdout);
    dialog.close();
    processEvents();
    return exposed && painted && loaded ? 0 : 1;
}

} // namespace rampolo
