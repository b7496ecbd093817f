#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "night_light_report.h"
#include "output_status.h"
#include "vcgt_table.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace rampolo {

class Platform;
class VideoCardNightLight;

// The profile whose calibration Compare and Load use: the last one loaded.
struct ProfileOnShow {
    QString title;
    VcgtTable table;
    // Its file, which names it in these windows' words (profile_name.h);
    // empty: the title names it.
    QString path = {};
};

// A window listing the video card's outputs: each one's ramp size, assigned
// profile and where it came from, and what its loaded ramp holds against
// that profile, read again every 2 s while the window is open (other
// programs change ramps without notice). Actions on the selected output:
// show its ramp, compare it with the profile on show, load that profile's
// calibration, reset to linear, assign a profile to its monitor; and
// whether a keeper starts at login; Rampolo's night light, which the keeper
// applies (video_card_night_light.h). The window itself and its readings are
// video_card_window.cpp; each other part has a file named after it.
class VideoCardWindow : public QWidget {
    Q_OBJECT
public:
    VideoCardWindow(Platform& platform, std::function<std::optional<ProfileOnShow>()> profileOnShow,
                    QWidget* parent = nullptr);
    ~VideoCardWindow() override;

    // Reads the outputs and their ramps again.
    void refresh();
    const std::vector<display::OutputStatus>& statuses() const { return statuses_; }
    // The output selected in the list, if any.
    const display::OutputStatus* selected() const;
    bool selectOutput(const QString& name);
    // Emits selectedRampChanged for the selection as it is, for a curves
    // window opened after it was made.
    void announceSelection();
    QTimer* refreshTimer() const { return timer_; }

signals:
    // Show: the ramp becomes the table on show.
    void showRamp(const QString& output, const VideoRamp& ramp);
    // The selected output's ramp as a table, for the curves window's overlay.
    void selectedRampChanged(const QString& output, const std::optional<VcgtTable>& table);
    // After each reading of the outputs, so that what compares with them follows.
    void outputsRead(const std::vector<display::OutputStatus>& statuses);
    // The window reads the outputs every 2 s from now on (true), or no longer.
    void following(bool active);

public slots:
    void onShow();
    void onCompare();
    void onLoadCalibration();
    void onLoadAssigned();
    void onReset();
    // Sets the selected monitor's profile, as rampolo-cli assign does
    // (profile_assignment.h; video_card_assign.cpp).
    void onAssign();
    // Runs rampolo-cli keep --install or --uninstall.
    void onKeepAtLogin(bool keep);
    // The main window loaded another profile (or the first).
    void profileOnShowChanged() { updateButtons(); }

protected:
    // Escape closes the window, as it does a dialog.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The list's viewport resized: its columns share the new width.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list (video_card_list.cpp): a row per output from the statuses.
    void fill();
    // Columns as wide as their texts need, within the screen, once: a list
    // that changes widths at every reading jumps under the reader's eyes.
    // Until the window is first shown it takes the columns' width.
    void fitColumns();
    // What each column wants for its texts on one line, and the least it
    // may have; how wide the columns make the window at first.
    struct ColumnWants {
        std::vector<int> wanted;
        std::vector<int> least;
        int window = 0;
    };
    ColumnWants columnWants() const;
    // The columns share `room` pixels, the verdict and the keeper's state
    // first; how wide they make the window at first.
    int layoutColumns(int room);
    // The list's delegate, and the columns following its width.
    void setUpListColumns();
    // A cell cut short by its column shows its whole text as a tooltip.
    void updateCutTooltips();
    // The actions on the selected output (video_card_actions.cpp): which
    // buttons it allows, and loading a ramp into it after asking.
    void updateButtons();
    void load(const QString& what, const std::function<VideoRamp(int size)>& ramp);
    // The keeper at login (video_card_keep_at_login.cpp): whether one starts
    // at login, as its unit or autostart file exists; nothing, with the
    // reason, where those files would be is not known.
    std::optional<bool> keeperStartsAtLogin(QString& reason) const;
    // The check box as the files are.
    void readKeepAtLogin();

    Platform& platform_;
    std::function<std::optional<ProfileOnShow>()> profileOnShow_;
    std::unique_ptr<display::VideoCard> card_;
    std::vector<display::OutputStatus> statuses_;
    // The keeper's night-light report at the last reading: which outputs it
    // has left to another program.
    std::optional<display::NightLightReport> nightReport_;
    QTreeWidget* list_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* show_ = nullptr;
    QPushButton* compare_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* loadAssigned_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* assign_ = nullptr;
    QCheckBox* keepAtLogin_ = nullptr;
    QLabel* keepResult_ = nullptr;
    VideoCardNightLight* nightLight_ = nullptr;
    QTimer* timer_ = nullptr;
    QString selectedName_;
    bool columnsFitted_ = false;
    bool shownOnce_ = false;
};

} // namespace rampolo
