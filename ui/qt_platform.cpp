#include "qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "difference_figures.h"
#include "keeper_lock.h"
#include "session_programs.h"
#include "messages.h"
#include "ui_texts.h"
#include "video_card_loader.h"
#if defined(Q_OS_WIN)
#include "windows_desktop.h"
#endif
#if defined(Q_OS_LINUX)
#include <QLibrary>
#include <xcb/xcb.h>
#endif

namespace rampolo {

#if defined(Q_OS_LINUX)
namespace {

// The value of the last "-NAME VALUE" or "--NAME VALUE" on the command line,
// as Qt reads its own options (it takes no "=" form), or empty.
QByteArray qtOptionValue(int argc, char** argv, const char* name)
{
    const QByteArray single = QByteArray("-") + name, twice = "-" + single;
    QByteArray value;
    for (int i = 1; i + 1 < argc; ++i)
        if (single == argv[i] || twice == argv[i])
            value = argv[++i];
    return value;
}

// Whether Qt would take its xcb platform, with no other to fall back on:
// the command line's -platform, else QT_QPA_PLATFORM, else Qt's default
// where no Wayland session asks for Wayland's.
bool onlyXcb(int argc, char** argv)
{
    QByteArray names = qtOptionValue(argc, argv, "platform");
    if (names.isEmpty())
        names = qgetenv("QT_QPA_PLATFORM");
    if (names.isEmpty())
        return qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qgetenv("XDG_SESSION_TYPE") != "wayland";
    // One platform, its options after a colon; in a list ("xcb;wayland")
    // Qt goes on to the next when one cannot start.
    return !names.contains(';') && names.split(':').constFirst() == "xcb";
}

} // namespace
#endif

QString unreachableDisplayText(int argc, char** argv)
{
#if defined(Q_OS_LINUX)
    if (!onlyXcb(argc, argv))
        return {};
    QByteArray display = qtOptionValue(argc, argv, "display");
    if (display.isEmpty())
        display = qgetenv("DISPLAY");
    const QString noServer = QString::fromLatin1(kNoXServerText.data(), static_cast<qsizetype>(kNoXServerText.size()));
    if (display.isEmpty())
        return noServer + QStringLiteral(" (DISPLAY is not set)");
    // libxcb is Qt's xcb platform's own, loaded here a moment earlier rather
    // than linked: the program names none of the back ends' libraries. Left
    // loaded, as Qt's platform loads it next.
    QLibrary xcb(QStringLiteral("xcb"), 1);
    const auto connect = reinterpret_cast<decltype(&::xcb_connect)>(xcb.resolve("xcb_connect"));
    const auto hasError =
        reinterpret_cast<decltype(&::xcb_connection_has_error)>(xcb.resolve("xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<decltype(&::xcb_disconnect)>(xcb.resolve("xcb_disconnect"));
    // Without libxcb Qt's platform says itself what it is missing.
    if (!connect || !hasError || !disconnect)
        return {};
    xcb_connection_t* connection = connect(display.constData(), nullptr);
    const bool refused = hasError(connection) != 0;
    disconnect(connection);
    return refused ? noServer + QLatin1Char(' ') + QString::fromLocal8Bit(display) : QString();
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return {};
#endif
}

QString firstProfileFolder(const QString& home, const std::function<bool(const QString&)>& isFolder)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(home);
    Q_UNUSED(isFolder);
    return QStringLiteral("C:\\Windows\\System32\\spool\\drivers\\color");
#elif defined(Q_OS_MACOS)
    Q_UNUSED(home);
    Q_UNUSED(isFolder);
    return QStringLiteral("/Library/ColorSync/Profiles");
#else
    const QStringList candidates = {home + "/.local/share/icc", home + "/.color/icc", "/usr/share/color/icc",
                                    "/usr/local/share/color/icc", "/var/lib/color/icc"};
    for (const QString& folder : candidates)
        if (isFolder(folder))
            return folder;
    return home;
#endif
}

QtPlatform::~QtPlatform() { delete help_; }

std::optional<QString> QtPlatform::openFile(QWidget* owner, const OpenFileRequest& request)
{
    QFileDialog dialog(owner, request.title, request.initialFolder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The filter's own patterns follow the name shown to the user.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<ChosenFile> QtPlatform::saveFile(QWidget* owner, const SaveFileRequest& request)
{
    QFileDialog dialog(owner, request.title, request.initialFolder);
    dialog.setNameFilters(request.filters);
    if (!request.filters.isEmpty())
        dialog.selectNameFilter(request.filters.constFirst());
    // Each type adds its own extension to a name typed without one.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &request](const QString& filter) {
        const qsizetype k = request.filters.indexOf(filter);
        if (k >= 0 && k < request.extensions.size())
            dialog.setDefaultSuffix(request.extensions[k]);
    });
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultExtension);
    dialog.selectFile(request.initialName);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.promptOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ChosenFile{dialog.selectedFiles().constFirst(),
                      std::max(0, static_cast<int>(request.filters.indexOf(dialog.selectedNameFilter())))};
}

void QtPlatform::message(QWidget* owner, MessageKind kind, const QString& text, const QString& caption,
                         const QString& details)
{
    const QMessageBox::Icon icon = kind == MessageKind::Error     ? QMessageBox::Critical
                                   : kind == MessageKind::Warning ? QMessageBox::Warning
                                                                  : QMessageBox::Information;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
}

void QtPlatform::showFigures(QWidget* owner, const QString& text, const QString& figures, const QString& caption)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
    box.setInformativeText(figures);
    // The box's own label for it, named so by Qt: in the fixed-pitch font,
    // each line whole.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setFont(figuresFont());
        label->setWordWrap(false);
    }
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
}

bool QtPlatform::confirm(QWidget* owner, const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::No);
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

std::unique_ptr<display::VideoCard> QtPlatform::openVideoCard(QString& reason)
{
    return openVideoCardFrom(QCoreApplication::applicationDirPath(), reason);
}

void QtPlatform::openFolder(const QString& folder)
{
#if defined(Q_OS_WIN)
    windows::openWithShell(folder);
#else
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
#endif
}

void QtPlatform::showHelp(QWidget* owner, const QString& helpPath)
{
    if (!help_) {
        help_ = new QDialog(owner, Qt::Window);
        help_->setWindowTitle(QString::fromLatin1(texts::kHelpWindowTitle));
        auto* browser = new QTextBrowser(help_);
        browser->setOpenExternalLinks(true);
        browser->setObjectName(QStringLiteral("helpBrowser"));
        auto* layout = new QVBoxLayout(help_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
        help_->resize(760, 640);
    }
    auto* browser = help_->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    browser->setSource(QUrl::fromLocalFile(helpPath));
    help_->show();
    help_->raise();
    help_->activateWindow();
}

QString QtPlatform::documentsFolder()
{
#if defined(Q_OS_WIN)
    QString folder = windows::documentsFolder();
#else
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#endif
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    return folder;
}

QString QtPlatform::programPath() { return QCoreApplication::applicationFilePath(); }

bool QtPlatform::osVersionSupported()
{
#if defined(Q_OS_WIN)
    return windows::isWindows10OrLater();
#else
    return true;
#endif
}

QString QtPlatform::profileFolder()
{
#if defined(Q_OS_WIN)
    if (const QString folder = windows::colorDirectory(); !folder.isEmpty())
        return folder;
#endif
    return firstProfileFolder(QDir::homePath(), [](const QString& p) { return QFileInfo(p).isDir(); });
}

bool QtPlatform::fileExists(const QString& path) { return QFileInfo(path).isFile(); }

// Windows' compiled help (.chm) is made only by Microsoft's own compiler,
// which no free system carries: there, too, the help is the HTML page, shown
// in the program's help window.
QString QtPlatform::helpExtension() { return QStringLiteral(".html"); }

namespace {

// rampolo-cli beside the program (the build tree, Windows), in the bin
// folder of the prefix it was installed to (the program lives in
// lib/rampolo/), else on the PATH.
QString cliProgram(const QString& programPath)
{
    const QDir here = QFileInfo(programPath).absoluteDir();
#ifdef _WIN32
    const QString name = QStringLiteral("rampolo-cli.exe");
#else
    const QString name = QStringLiteral("rampolo-cli");
#endif
    for (const QString& candidate : {here.filePath(name), here.filePath(QStringLiteral("../../bin/") + name)})
        if (QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    return QStandardPaths::findExecutable(name);
}

} // namespace

ProgramRun QtPlatform::runCli(const QStringList& arguments)
{
    ProgramRun run;
    const QString program = cliProgram(programPath());
    if (program.isEmpty()) {
        run.output = QStringLiteral("rampolo-cli was not found beside the program or on the PATH");
        return run;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Installing the keeper waits for the user's service manager, which
    // answers in well under a minute or not at all.
    if (!process.waitForFinished(60000)) {
        run.output = process.errorString();
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

std::optional<RunningKeeper> QtPlatform::runningKeeper()
{
    const std::optional<display::KeeperLock::Running> keeper = display::KeeperLock::running();
    if (!keeper)
        return std::nullopt;
    return RunningKeeper{keeper->pid, QDateTime::fromSecsSinceEpoch(keeper->since)};
}

std::optional<display::NightLightReport> QtPlatform::keeperNightLight() { return display::keeperNightLight(); }

bool QtPlatform::nightLightToolRuns() { return !display::runningSessionPrograms().nightLight.empty(); }

bool QtPlatform::askKeeperToCheck(QString& reason)
{
    std::string why;
    const bool asked = display::KeeperLock::askToCheck(why);
    reason = QString::fromStdString(why);
    return asked;
}

bool QtPlatform::assignColordProfile(const QString& output, const QString& profile, QString& reason)
{
#ifdef _WIN32
    // Windows has no colord: there is nothing to make the default, and
    // nothing to say of it.
    Q_UNUSED(output);
    Q_UNUSED(profile);
    reason.clear();
    return false;
#else
    return assignColordProfileFrom(QCoreApplication::applicationDirPath(), output, profile, reason);
#endif
}

} // namespace rampolo
