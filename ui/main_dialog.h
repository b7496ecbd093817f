#pragma once

#include <QDialog>
#include <QString>
#include <array>

#include "dialog_template.h"
#include "durable_file.h"
#include "profile_loading.h"
#include "table_columns.h"
#include "template_placement.h"
#include "vcgt_table.h"
#include "video_card_window.h"
#include "video_ramp.h"

class QPushButton;
class QTableView;

namespace rampolo {

class ColourLabel;
class CurvesWindow;
class VideoCardWindow;
class Platform;
class VcgtTableModel;

// True for a file name ending in .icc, .icm or .cal, in any letter case.
bool isProfileFileName(const QString& path);

// The program's only window: the profile's path, its calibration table with
// gammas, the three gammas at index 128, and the four buttons. Built on its
// template in main_dialog.cpp; its jobs each in a file named after them:
// main_dialog_loading.cpp (what it shows: a profile chosen, dropped or named,
// or a video card's ramp), main_dialog_table.cpp (the table's columns and the
// dialog's size), main_dialog_export.cpp (Export Data), main_dialog_windows.cpp
// (the curves, video card and help windows it opens).
class MainDialog : public QDialog {
    Q_OBJECT
public:
    explicit MainDialog(Platform& platform, QWidget* parent = nullptr);
    ~MainDialog() override;

    const VcgtTable& table() const { return table_; }
    const QString& profilePath() const { return profilePath_; }
    const QString& profileTitle() const { return profileTitle_; }
    const QString& helpPath() const { return helpPath_; }
    bool helpAvailable() const { return helpAvailable_; }
    const LayoutMetrics& metrics() const { return metrics_; }
    // The column widths in use: the least widths, grown to fit the texts.
    const std::array<int, kColumnCount>& columnWidths() const { return columnWidths_; }
    const LoadDetails& loadDetails() const { return details_; }
    CurvesWindow* curvesWindow() const { return curves_; }
    VideoCardWindow* videoCardWindow() const { return videoCard_; }
    const DialogUnits& dialogUnits() const { return placement_.units(); }
    // The template's size grown to show all ten columns without scrolling;
    // the dialog opens at it where the screen has room.
    QSize sizeHint() const override { return wantedSize_; }

    // Lets tests make the export's file-system calls fail.
    void setFileOps(const FileOps& ops) { fileOps_ = &ops; }

    // Opens a profile named from outside (the command line, a drop) as Select
    // Profile opens the one chosen: its path on the line, the table or a box.
    bool openProfile(const QString& path) { return loadProfile(path); }

public slots:
    void onSelectProfile();
    void onExport();
    void onHelp();
    void onCurves();
    void onVideoCard();
    // A video card's ramp becomes the table on show.
    void showVideoCardRamp(const QString& output, const VideoRamp& ramp);

signals:
    // After each successful load, with the table already refreshed.
    void profileLoaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Building the dialog on the template's widgets: their names for screen
    // readers and the table's behaviour, their signals, then the colours and
    // fonts that depend on the screen.
    void setUpControls();
    void connectControls();
    void styleControls();
    void checkHelpFile();
    // Widths that fit the table's texts, and the dialog's size that shows
    // every column; then the controls placed for the dialog's size.
    void fitColumns();
    // The most a window may be on the dialog's screen with its frame.
    QSize roomOnScreen() const;
    template <typename T = QWidget>
    T* control(Control which) const;
    void showTable();
    // Runs the load and shows the table; false when the load failed.
    bool loadProfile(const QString& path);

    Platform& platform_;
    TemplatePlacement placement_;
    VcgtTable table_;
    LoadDetails details_;
    VcgtTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    ColourLabel* pathLabel_ = nullptr;
    std::array<ColourLabel*, kChannelCount> readouts_{};
    QPushButton* helpButton_ = nullptr;
    QPushButton* selectButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* curvesButton_ = nullptr;
    QPushButton* videoCardButton_ = nullptr;
    VideoCardWindow* videoCard_ = nullptr;
    // The last profile loaded, which the Video Card window compares and loads.
    std::optional<ProfileOnShow> lastProfile_;
    QPushButton* closeButton_ = nullptr;
    CurvesWindow* curves_ = nullptr;
    std::array<int, kColumnCount> columnWidths_{};
    LayoutMetrics metrics_{};
    QSize wantedSize_;
    QString profilePath_;
    QString profileTitle_;
    QString shownTitle_; // the title of the profile whose table is on show
    QString profileFolder_;
    QString documentsFolder_;
    QString helpPath_;
    bool helpAvailable_ = false;
    const FileOps* fileOps_ = &systemFileOps();
};

} // namespace rampolo
