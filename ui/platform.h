#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "night_light_report.h"
#include "ui_texts.h"

class QWidget;

namespace rampolo {

namespace display {
class VideoCard;
}

enum class MessageKind { Error, Warning, Information };

struct OpenFileRequest {
    QString title;
    QString filter; // in Qt's form, "Name (*.a *.b)", several joined by ";;"
    QString initialFolder;
    bool fileMustExist = true;
};

// Opening a calibration: profiles first, as they always were, Argyll's
// calibration files second; the same in every window that opens one.
inline OpenFileRequest calibrationFileRequest(const char* title, const QString& initialFolder)
{
    OpenFileRequest request;
    request.title = QString::fromLatin1(title);
    request.filter = QString::fromLatin1(texts::kProfileFilter) + QStringLiteral(";;") +
                     QString::fromLatin1(texts::kCalibrationOpenFilter);
    request.initialFolder = initialFolder;
    return request;
}

struct SaveFileRequest {
    QString title;
    QStringList filters;    // in Qt's form; the first is the one offered
    QStringList extensions; // the extension each filter adds to a name typed without one
    QString initialFolder;
    QString initialName;
    QString defaultExtension;
    bool promptOverwrite = true;
};

// A file chosen to save to, and which of the request's filters was chosen
// with it (they may stand for different formats of the same name).
struct ChosenFile {
    QString path;
    int filter = 0;
};

// A program run to its end: its exit status (-1 when it could not be
// started or did not end by itself) and what it wrote, standard error
// included.
struct ProgramRun {
    int status = -1;
    QString output;
};

// The keeper (rampolo-cli keep) of this session, and since when it runs.
struct RunningKeeper {
    long pid = 0;
    QDateTime since;
};

// Everything the program takes from the desktop it runs on. The program
// calls nothing of the kind but through this interface, so tests can answer
// in its place.
class Platform {
public:
    virtual ~Platform() = default;

    // The chosen file's full path, or nothing when the user cancels.
    virtual std::optional<QString> openFile(QWidget* owner, const OpenFileRequest& request) = 0;
    virtual std::optional<ChosenFile> saveFile(QWidget* owner, const SaveFileRequest& request) = 0;
    // A box modal to `owner` (or to the application when it is null).
    // `details`, when given, is offered behind the box's "Show Details...".
    virtual void message(QWidget* owner, MessageKind kind, const QString& text, const QString& caption,
                         const QString& details = {}) = 0;
    // An information box with `figures`, lines padded into columns, beneath
    // `text`: in a fixed-pitch font on the desktop (figuresFont), where the
    // columns line up; elsewhere a message with the figures after a blank line.
    virtual void showFigures(QWidget* owner, const QString& text, const QString& figures, const QString& caption)
    {
        message(owner, MessageKind::Information, text + QStringLiteral("\n\n") + figures, caption);
    }
    // A question with Yes and No, No the default; true for Yes.
    virtual bool confirm(QWidget* owner, const QString& text, const QString& caption) = 0;
    // The video card of this session (its ramps), or null with the reason.
    virtual std::unique_ptr<display::VideoCard> openVideoCard(QString& reason) = 0;
    // Shows the folder in the file browser.
    virtual void openFolder(const QString& folder) = 0;
    virtual void showHelp(QWidget* owner, const QString& helpPath) = 0;
    // The user's Documents folder, created when missing.
    virtual QString documentsFolder() = 0;
    virtual QString programPath() = 0;
    // False only on Windows before 10.0.
    virtual bool osVersionSupported() = 0;
    // Where this system keeps colour profiles; the open dialog starts there.
    virtual QString profileFolder() = 0;
    virtual bool fileExists(const QString& path) = 0;
    // The help file's extension here (".html": the help is an HTML page).
    virtual QString helpExtension() = 0;
    // Runs rampolo-cli, the one that came with this program, with fixed
    // arguments (no shell), and waits for it.
    virtual ProgramRun runCli(const QStringList& arguments) = 0;
    // The keeper that holds this session's lock now, if one does.
    virtual std::optional<RunningKeeper> runningKeeper() = 0;
    // What the keeper's night light applies to each output now, as its
    // report says (night_light_report.h); nothing when no keeper says.
    virtual std::optional<display::NightLightReport> keeperNightLight() = 0;
    // Whether a night-light tool (gammastep, redshift, ...) runs in this
    // session now: over a linear ramp a black body is its night light only
    // then, else a warmer white point's calibration.
    virtual bool nightLightToolRuns() = 0;
    // Asks the keeper to check at once, as after a change of the night
    // light's settings; false with the reason when none runs or it cannot
    // be asked.
    virtual bool askKeeperToCheck(QString& reason) = 0;
    // Makes `profile` colord's default profile for the output, where
    // colour-managed programs look; false with the reason, or with none
    // where the system has no colord (Windows).
    virtual bool assignColordProfile(const QString& output, const QString& profile, QString& reason) = 0;
};

// The first of the usual colour-profile folders that exists, else the home folder.
QString firstProfileFolder(const QString& home, const std::function<bool(const QString&)>& isFolder);

// Before the application is made, where Qt would take its xcb platform:
// the line that says the X server does not take the connection ("cannot
// connect to the X server :1"), which Qt's platform ends the program over
// with an abort; empty where it answers or the platform is another. Linux
// only.
QString unreachableDisplayText(int argc, char** argv);

} // namespace rampolo
