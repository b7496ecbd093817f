// The Video Card window's "Keep calibration loaded at login" check box: it
// shows whether the keeper's unit or autostart file exists, and a click runs
// rampolo-cli keep --install or --uninstall.
#include "video_card_window.h"

#include <QCheckBox>
#include <QLabel>
#include <algorithm>

#include "login_start_files.h"
#include "platform.h"
#include "ui_texts.h"

namespace rampolo {

// Ties the check box to the login start files on disk. One existing file is enough for true, none
// gives false, and nullopt with a reason means the files could not be worked out. A click runs the
// command line tool, shows its result, then reads the files again.
std::optional<bool> VideoCardWindow::keeperStartsAtLogin(QString& reason) const
{
    display::LoginStart files;
    std::string why;
    if (!display::loginStartFiles(files, why)) {
        reason = QString::fromStdString(why);
        return std::nullopt;
    }
    const std::vector<std::filesystem::path> all = files.all();
    return std::any_of(all.begin(), all.end(), [this](const std::filesystem::path& file) {
        return platform_.fileExists(QString::fromStdU16String(file.u16string()));
    });
}

void VideoCardWindow::readKeepAtLogin()
{
    QString reason;
    const std::optional<bool> starts = keeperStartsAtLogin(reason);
    if (!starts) {
        keepAtLogin_->setEnabled(false);
        keepResult_->setText(reason);
        return;
    }
    // The box follows the files, not the click: if --install fails and leaves no file, starts is
    // false and the tick goes away again.
    keepAtLogin_->setChecked(*starts);
}

void VideoCardWindow::onKeepAtLogin(bool keep)
{
    const QStringList arguments = {QStringLiteral("keep"),
                                   keep ? QStringLiteral("--install") : QStringLiteral("--uninstall")};
    const ProgramRun run = platform_.runCli(arguments);
    const QString command = QString::fromLatin1(texts::kCliName) + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    keepResult_->setText(
        run.status == 0
            ? QString::fromLatin1(texts::kCommandDone).arg(command, run.output)
            : QString::fromLatin1(texts::kCommandFailed).arg(command, QString::number(run.status), run.output));
    // Must come after the command has run, since it looks for the files the command adds or
    // removes.
    readKeepAtLogin();
    refresh();
}

} // namespace rampolo
