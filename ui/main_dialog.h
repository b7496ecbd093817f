#pragma once

#include <QDialog>
#include <QString>

#include "csv_export.h"
#include "dialog_template.h"
#include "profile_loading.h"
#include "vcgt_table.h"

class QPushButton;
class QTableView;

namespace rampolo {

class CLabel;
class CurvesWindow;
class Platform;
class VcgtTableModel;

inline constexpr const char* kNoFileText = "No file selected!\nPlease select a Profile...";
inline constexpr const char* kNoFileCaption = "File Selection Error";
inline constexpr const char* kExportedText = "The VCGT values have been succesfully exported.";
inline constexpr const char* kExportCaption = "VCGT";
inline constexpr const char* kHelpWarningCaption = "Rampolo Values";

// The help file's path: the program's path with its file name's extension
// replaced by `extension` (appended when the name has none). Folders with full
// stops in their names are left alone. Both '/' and '\' separate folders.
QString helpPathFor(const QString& programPath, const QString& extension);
QString helpWarningText(const QString& helpPath);
// The path label's tooltip after a load: description, tag form, conversion.
QString tagDetailsText(const LoadDetails& details);
// True for a file name ending in .icc or .icm, in any letter case.
bool isProfileFileName(const QString& path);

// The program's only window: the profile's path, its calibration table with
// gammas, the three gammas at index 128, and the four buttons.
class CRampoloDlg : public QDialog {
    Q_OBJECT
public:
    explicit CRampoloDlg(Platform& platform, QWidget* parent = nullptr);
    ~CRampoloDlg() override;

    const VcgtTable& table() const { return table_; }
    const QString& profilePath() const { return profilePath_; }
    const QString& profileTitle() const { return profileTitle_; }
    const QString& helpPath() const { return helpPath_; }
    bool helpAvailable() const { return helpAvailable_; }
    const LayoutMetrics& metrics() const { return metrics_; }
    const LoadDetails& loadDetails() const { return details_; }
    CurvesWindow* curvesWindow() const { return curves_; }
    const DialogUnits& dialogUnits() const { return units_; }

    // The dialog's font: MS Sans Serif 9 pt where installed, else the
    // system's UI font at 9 pt.
    static QFont dialogFont();

    // Lets tests make the export's file-system calls fail.
    void setFileOps(const FileOps& ops) { fileOps_ = &ops; }

public slots:
    void onSelectProfile();
    void onExport();
    void onHelp();
    void onCurves();

signals:
    // After each successful load, with the table already refreshed.
    void profileLoaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildFromTemplate();
    void initDialog();
    void showTable();
    // Runs the load and shows the table; false when the load failed.
    bool loadProfile(const QString& path);

    Platform& platform_;
    VcgtTable table_;
    LoadDetails details_;
    VcgtTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    CLabel* pathLabel_ = nullptr;
    CLabel* readouts_[3] = {};
    QPushButton* helpButton_ = nullptr;
    CurvesWindow* curves_ = nullptr;
    DialogUnits units_{};
    LayoutMetrics metrics_{};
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
