// The Video Card window's Assign...: the monitor on the selected output keeps
// the profile chosen, as rampolo-cli assign does (profile_assignment.h); a
// box says what came of it.
#include "video_card_window.h"

#include "file_paths.h"
#include "output_access.h"
#include "platform.h"
#include "profile_assignment.h"
#include "profile_name.h"
#include "ui_texts.h"

namespace rampolo {

void VideoCardWindow::onAssign()
{
    const display::OutputStatus* s = selected();
    if (!s || s->output.switchedOff)
        return;
    const display::Output output = s->output;
    const OpenFileRequest request = calibrationFileRequest(texts::kAssignTitle, platform_.profileFolder());
    const std::optional<QString> chosen = platform_.openFile(this, request);
    if (!chosen)
        return;
    // colord is reached through the video-card module; where there is none
    // (Windows) it says nothing and no reason.
    const display::ColordAssigner colord = [this](const std::string& name, const std::filesystem::path& profile,
                                                  std::string& reason) {
        QString refusal;
        const bool done = platform_.assignColordProfile(QString::fromStdString(name), qPath(profile), refusal);
        reason = refusal.toStdString();
        return done;
    };
    // Only a keeper loads what is assigned: one running, or one that starts
    // at login, as the files are now.
    const display::KeeperKeeps keeperKeeps = [this] {
        QString unknown;
        return platform_.runningKeeper().has_value() || keeperStartsAtLogin(unknown).value_or(false);
    };
    const display::ProfileAssignment assigned = display::assignProfile(output, fsPath(*chosen), colord, keeperKeeps);
    const QString monitor = QString::fromStdString(display::outputAndMonitor(output));
    if (!assigned) {
        platform_.message(this, MessageKind::Error,
                          QString::fromLatin1(texts::kAssignFailed).arg(profileName(*chosen, {}).text, monitor),
                          QString::fromLatin1(texts::kAssignCaption), QString::fromStdString(assigned.reason));
        return;
    }
    const ProfileName name = profileName(qPath(assigned.kept), QString::fromStdString(assigned.expected.description));
    QString text = QString::fromLatin1(texts::kAssignDone).arg(monitor, name.text);
    if (assigned.colord == display::ProfileAssignment::Colord::Took)
        text += QString::fromLatin1(texts::kAssignColordDone);
    else if (assigned.colord == display::ProfileAssignment::Colord::Refused)
        text += QString::fromLatin1(texts::kAssignColordRefused).arg(QString::fromStdString(assigned.colordReason));
    text += QString::fromLatin1(assigned.keeperKeeps ? texts::kAssignKeeperKeeps : texts::kAssignNoKeeper);
    // A box has no tooltip: its details hold what the list's tooltip does.
    platform_.message(this, MessageKind::Information, text, QString::fromLatin1(texts::kAssignCaption), name.tooltip);
    refresh();
}

} // namespace rampolo
