// The Video Card window's actions on the selected output: Show, Compare,
// Load, Load Assigned and Reset, and when each is allowed.
#include "video_card_window.h"

#include <QPushButton>

#include "messages.h"
#include "output_access.h"
#include "platform.h"
#include "ui_texts.h"
#include "video_card_names.h"
#include "video_card_night_light.h"

namespace rampolo {

namespace {

// Turns the selected output and the profile on show into enabled buttons, and clicks into a ramp
// shown, compared or loaded. The handlers look both up again instead of relying on the buttons,
// and do nothing when what they need is missing. Calibration, assigned profile and reset differ
// only in the name and ramp function they hand to load(), which asks, writes, reports and
// refreshes.
QString q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

void VideoCardWindow::updateButtons()
{
    const display::OutputStatus* s = selected();
    const bool readable = s && s->ramp.valid();
    const bool profile = profileOnShow_ && profileOnShow_().has_value();
    // A ramp of 0 or 1 entries cannot be loaded, one of 2 can. Reset needs no more than this; the
    // other two loads also need a table.
    const bool loadable = card_ && !card_->loadRefusal() && s && s->output.rampSize >= 2;
    show_->setEnabled(readable);
    compare_->setEnabled(readable && profile);
    loadButton_->setEnabled(loadable && profile);
    // Greyed out for want of a profile: the tooltip says so. Other reasons
    // (no output, loading refused) are in the list and the line below it.
    compare_->setToolTip(profile ? QString() : QString::fromLatin1(texts::kNoProfileOnShow));
    loadButton_->setToolTip(compare_->toolTip());
    // loadable already implies that s is not null, so s->expected may be read here.
    const bool assigned = loadable && s->expected.has_value();
    loadAssigned_->setEnabled(assigned);
    loadAssigned_->setToolTip(loadable && !assigned ? QString::fromLatin1(texts::kNoAssignedProfile) : QString());
    reset_->setEnabled(loadable);
    assign_->setEnabled(s && !s->output.switchedOff);
}

void VideoCardWindow::onShow()
{
    if (const display::OutputStatus* s = selected(); s && s->ramp.valid())
        emit showRamp(q(s->output.name), s->ramp);
}

void VideoCardWindow::onCompare()
{
    const display::OutputStatus* s = selected();
    const std::optional<ProfileOnShow> profile = profileOnShow_ ? profileOnShow_() : std::nullopt;
    if (!s || !s->ramp.valid() || !profile)
        return;
    Comparison c =
        compareWithNightLight(s->ramp, profile->table, display::shownKelvin(platform_.keeperNightLight(), s->output.name));
    // The night light tool is taken out of the figures only when the ramp looks like a scaled
    // linear one, no such tool runs, and the card does not keep the calibration itself. Without a
    // card that last test passes.
    if (scalesLinearRamp(c) && !(card_ && card_->keepsCalibrationItself()) && !platform_.nightLightToolRuns())
        c = withoutNightLightTool(c);
    platform_.showFigures(
        this,
        QString::fromLatin1(texts::kCompareResult).arg(q(s->output.name), onShowName(*profile).text, q(verdictText(c))),
        q(comparisonFigures(c)), QString::fromLatin1(texts::kVideoCardCaption));
}

void VideoCardWindow::load(const QString& what, const std::function<VideoRamp(int size)>& ramp)
{
    const display::OutputStatus* s = selected();
    if (!s || !card_)
        return;
    // s points into statuses_ and holds only while that list is unchanged. The question below can
    // stay open for a while, so what is needed after it is copied first.
    const display::Output output = s->output;
    const QString name = q(output.name);
    // A keeper puts the assigned profile back: loading by hand lasts seconds.
    const std::optional<RunningKeeper> keeper = s->profile ? platform_.runningKeeper() : std::nullopt;
    const QString question = keeper ? QString::fromLatin1(texts::kLoadQuestionKept).arg(what, name).arg(keeper->pid)
                                    : QString::fromLatin1(texts::kLoadQuestion).arg(what, name);
    if (!platform_.confirm(this, question, QString::fromLatin1(texts::kVideoCardCaption)))
        return;
    std::string reason;
    int heldBits = 16;
    // The ramp is built only now, after the user agreed, at the size this output takes.
    if (!display::loadAndCheck(*card_, output, ramp(output.rampSize), reason, &heldBits))
        platform_.message(this, MessageKind::Error, QString::fromLatin1(texts::kLoadFailed).arg(what, name),
                          QString::fromLatin1(texts::kVideoCardCaption), q(reason));
    else
        platform_.message(this, MessageKind::Information,
                          QString::fromLatin1(texts::kLoadDone).arg(name, what, q(display::readBackText(heldBits))),
                          QString::fromLatin1(texts::kVideoCardCaption));
    // Runs after a failed load too, so that the list shows what the card holds now.
    refresh();
}

void VideoCardWindow::onLoadCalibration()
{
    const std::optional<ProfileOnShow> profile = profileOnShow_ ? profileOnShow_() : std::nullopt;
    if (!profile)
        return;
    load(onShowName(*profile).calibration,
         [table = profile->table](int size) { return rampFromTable(table, size); });
}

void VideoCardWindow::onLoadAssigned()
{
    const display::OutputStatus* s = selected();
    if (!s || !s->expected || !s->profile)
        return;
    // The lambda takes its own copy of the table, as load() calls it only after the question, when
    // s may no longer hold.
    load(assignedName(*s).calibration,
         [table = s->expected->table](int size) { return rampFromTable(table, size); });
}

void VideoCardWindow::onReset()
{
    // Going through load(), a reset asks first too, and names the running keeper if the output has
    // a profile.
    load(QString::fromLatin1(texts::kLinearRamp), [](int size) { return VideoRamp::identity(size); });
}

} // namespace rampolo
