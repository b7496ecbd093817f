#include "rampolo_application.h"

#include <QIcon>
#include <QTimer>

#include "main_dialog.h"
#include "platform.h"
#include "ui_texts.h"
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

} // namespace rampolo
