#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "curve_plot.h"
#include "durable_file.h"
#include "vcgt_table.h"
#include "video_ramp.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace rampolo {

namespace display {
class VideoCard;
struct Output;
struct OutputStatus;
} // namespace display

class Platform;

// A window beside the dialog that plots the loaded profile's curves and,
// on a second tab, the gamma of each entry. A second calibration compared
// with them is either a file, which stays as chosen, or an output's ramp,
// which follows the card: other programs change ramps without notice.
class CurvesWindow : public QWidget {
    Q_OBJECT
public:
    CurvesWindow(const VcgtTable& table, Platform& platform, QWidget* parent = nullptr);
    ~CurvesWindow() override;

    // Lets tests make Save Image's file-system calls fail.
    void setFileOps(const FileOps& ops) { fileOps_ = &ops; }

    // The output selected in the Video Card window: its ramp, dashed over
    // the curves and followed from then on (none: the comparison removed).
    // A comparison with a file stays: it was chosen, a selection was not.
    void showOutputRamp(const QString& output, const std::optional<VcgtTable>& table);
    // The comparison removed, whatever it was with.
    void removeComparison();
    // The output compared with, or an empty string.
    const QString& comparedOutput() const { return comparedOutput_; }
    // Why the last comparison with an output ended, or an empty string.
    QString comparisonNote() const;
    // While the Video Card window reads the outputs (followOutputs), the
    // window does not read them itself.
    void setVideoCardFollowing(bool following);
    QTimer* rereadTimer() const { return rereadTimer_; }

    // Follows a successful load; `title` names the profile in the caption.
    void showProfile(const QString& title);
    CurvePlot* valuesPlot() const { return values_; }
    CurvePlot* gammaPlot() const { return gammas_; }
    CurvePlot* differencePlot() const { return difference_; }
    // The words and figures above the difference plot, a line break between.
    QString comparisonText() const;

public slots:
    void saveImage();
    // "Compare with...": a profile or .cal file chosen in a file dialog, or
    // the ramp an output of the video card holds.
    void compareWithFile();
    void compareWithOutput(const QString& output);
    // What the Video Card window read on its last refresh.
    void followOutputs(const std::vector<display::OutputStatus>& statuses);
    // Reads the compared output's ramp again (every 2 s while shown, when
    // the Video Card window does not).
    void rereadOutput();

protected:
    // Escape closes the window, as it does a dialog.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setOverlay(const QString& label, const std::optional<VcgtTable>& table);
    // The comparison becomes the output's ramp (none: removed).
    void compareOutputRamp(const QString& output, const std::optional<VcgtTable>& table);
    // The display server did not answer: the comparison stays as last read.
    void noAnswer(const std::string& reason);
    // The compared output as read now: its listing entry and ramp, or null
    // when it is not connected.
    void followOutput(const display::Output* output, const VideoRamp& ramp, const std::string& reason);
    void endOutputComparison(const QString& note);
    void updateRereadTimer();

    Platform& platform_;
    QTabWidget* tabs_ = nullptr;
    CurvePlot* values_ = nullptr;
    CurvePlot* gammas_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* compare_ = nullptr;
    CurvePlot* difference_ = nullptr;
    // Above the Difference tab's plot: what is compared, in words, and the
    // figures beneath in columns.
    QLabel* heading_ = nullptr;
    QLabel* figures_ = nullptr;
    QLabel* note_ = nullptr;
    QTimer* rereadTimer_ = nullptr;
    std::unique_ptr<display::VideoCard> card_;
    QString comparedOutput_;
    bool videoCardFollowing_ = false;
    const VcgtTable& table_;
    std::optional<VcgtTable> comparison_;
    QString comparisonLabel_;
    const FileOps* fileOps_ = &systemFileOps();
    void fillCompareMenu();
    void updateFigures();
    // The compared file's path, on the words and the figures alike.
    void setComparisonTooltip(const QString& tooltip);
};

} // namespace rampolo
