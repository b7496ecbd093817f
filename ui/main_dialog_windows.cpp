// The windows the main dialog opens: the curves, the video card's outputs
// (each following the other), and the help.
#include "main_dialog.h"

#include "curves_window.h"
#include "platform.h"
#include "table_model.h"
#include "video_card_window.h"

namespace rampolo {

void MainDialog::onVideoCard()
{
    if (!videoCard_) {
        videoCard_ = new VideoCardWindow(
            platform_, [this] { return lastProfile_; }, this);
        videoCard_->setWindowIcon(windowIcon());
        connect(videoCard_, &VideoCardWindow::showRamp, this, &MainDialog::showVideoCardRamp);
        connect(this, &MainDialog::profileLoaded, videoCard_, &VideoCardWindow::profileOnShowChanged);
        connect(videoCard_, &VideoCardWindow::selectedRampChanged, this,
                [this](const QString& output, const std::optional<VcgtTable>& table) {
                    if (curves_)
                        curves_->showOutputRamp(output, table);
                });
        connect(videoCard_, &VideoCardWindow::outputsRead, this,
                [this](const std::vector<display::OutputStatus>& statuses) {
                    if (curves_)
                        curves_->followOutputs(statuses);
                });
        connect(videoCard_, &VideoCardWindow::following, this, [this](bool active) {
            if (curves_)
                curves_->setVideoCardFollowing(active);
        });
        // The output selected in the list is the one the curves window
        // shows: the one it compares with already, else the list's first.
        const QString compared = curves_ ? curves_->comparedOutput() : QString();
        if (compared.isEmpty() || !videoCard_->selectOutput(compared))
            videoCard_->announceSelection();
    }
    videoCard_->show();
    videoCard_->raise();
    videoCard_->activateWindow();
}

void MainDialog::onCurves()
{
    if (!curves_) {
        curves_ = new CurvesWindow(table_, platform_, this);
        curves_->setWindowIcon(windowIcon());
        curves_->setVideoCardFollowing(videoCard_ && videoCard_->isVisible());
        // The table may show an earlier profile than the one last chosen.
        if (model_->columnCount() > 0)
            curves_->showProfile(shownTitle_);
        if (videoCard_ && videoCard_->isVisible())
            videoCard_->announceSelection();
    }
    curves_->show();
    curves_->raise();
    curves_->activateWindow();
}

void MainDialog::onHelp()
{
    if (helpAvailable_)
        platform_.showHelp(this, helpPath_);
}

} // namespace rampolo
