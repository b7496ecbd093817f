// What the main dialog shows: a profile chosen with Select Profile, dropped
// on it or named on the command line, or a video card's ramp.
#include "main_dialog.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

#include "colour_label.h"
#include "curves_window.h"
#include "file_paths.h"
#include "messages.h"
#include "path_tooltip.h"
#include "platform.h"
#include "ui_texts.h"

namespace rampolo {

namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The box's caption for a failed load.
const char* loadFailureCaption(LoadOutcome outcome)
{
    if (outcome == LoadOutcome::CalibrationFailed)
        return texts::kCalibrationErrorCaption;
    return outcome == LoadOutcome::OpenFailed ? texts::kOpenErrorCaption : texts::kTagErrorCaption;
}

} // namespace

bool isProfileFileName(const QString& path)
{
    return path.endsWith(QLatin1String(".icc"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".icm"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".cal"), Qt::CaseInsensitive);
}

void MainDialog::onSelectProfile()
{
    const OpenFileRequest request = calibrationFileRequest(texts::kSelectProfileTitle, profileFolder_);
    const std::optional<QString> chosen = platform_.openFile(this, request);
    if (!chosen) {
        profilePath_.clear();
        pathLabel_->showText(profilePath_);
        pathLabel_->setToolTip(QString());
        platform_.message(this, MessageKind::Error, QString::fromLatin1(texts::kNoFileText),
                          QString::fromLatin1(texts::kNoFileCaption));
        return;
    }
    loadProfile(*chosen);
}

bool MainDialog::loadProfile(const QString& path)
{
    // Shown as the system writes paths: C:\Color\x.icc on Windows.
    profilePath_ = QDir::toNativeSeparators(path);
    profileTitle_ = QFileInfo(path).completeBaseName();
    pathLabel_->showText(profilePath_);
    // The full path, which a long line cuts short, and once the file is read
    // what it holds.
    pathLabel_->setToolTip(profilePath_);

    LoadDetails details;
    const LoadResult result = loadAny(fsPath(profilePath_), table_, &details);
    if (!result) {
        platform_.message(this, MessageKind::Error, fromUtf8(loadFailureText(result.outcome)),
                          QString::fromLatin1(loadFailureCaption(result.outcome)), fromUtf8(result.reason));
        return false;
    }
    details_ = std::move(details);
    pathLabel_->setToolTip(pathTooltip(profilePath_, details_));
    shownTitle_ = profileTitle_;
    lastProfile_ = ProfileOnShow{profileTitle_, table_, profilePath_};
    showTable();
    if (curves_)
        curves_->showProfile(shownTitle_);
    emit profileLoaded();
    return true;
}

void MainDialog::showVideoCardRamp(const QString& output, const VideoRamp& ramp)
{
    table_ = tableFromRamp(ramp);
    const QString line = QString::fromLatin1(texts::kVideoCardPath).arg(output).arg(ramp.size());
    pathLabel_->showText(line);
    pathLabel_->setToolTip(line);
    // Export Data and the curves window name the output.
    shownTitle_ = output;
    showTable();
    if (curves_)
        curves_->showProfile(shownTitle_);
    emit profileLoaded();
}

namespace {

// The one profile file a drag carries, or an empty string.
QString droppedProfile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().constFirst();
    if (!url.isLocalFile() || !isProfileFileName(url.toLocalFile()))
        return {};
    return url.toLocalFile();
}

} // namespace

void MainDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppedProfile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainDialog::dragMoveEvent(QDragMoveEvent* event)
{
    if (droppedProfile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainDialog::dropEvent(QDropEvent* event)
{
    const QString path = droppedProfile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    loadProfile(path);
}

} // namespace rampolo
