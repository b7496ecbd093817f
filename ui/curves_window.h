#pragma once

#include <QWidget>
#include <optional>

#include "curve_plot.h"
#include "durable_file.h"
#include "vcgt_table.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace rampolo {

class Platform;

// A window beside the dialog that plots the loaded profile's curves and,
// on a second tab, the gamma of each entry.
class CurvesWindow : public QWidget {
    Q_OBJECT
public:
    CurvesWindow(const VcgtTable& table, Platform& platform, QWidget* parent = nullptr);

    // Lets tests make Save Image's file-system calls fail.
    void setFileOps(const FileOps& ops) { fileOps_ = &ops; }

    // The selected output's ramp, dashed over the curves (none: removed).
    void setOverlay(const QString& label, const std::optional<VcgtTable>& table);

    // Follows a successful load; `title` names the profile in the caption.
    void showProfile(const QString& title);
    CurvePlot* valuesPlot() const { return values_; }
    CurvePlot* gammaPlot() const { return gammas_; }
    CurvePlot* differencePlot() const { return difference_; }
    // The figures above the difference plot.
    QString comparisonText() const;

public slots:
    void saveImage();
    // "Compare with...": a profile or .cal file chosen in a file dialog, or
    // the ramp an output of the video card holds.
    void compareWithFile();
    void compareWithOutput(const QString& output);

private:
    Platform& platform_;
    QTabWidget* tabs_ = nullptr;
    CurvePlot* values_ = nullptr;
    CurvePlot* gammas_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* compare_ = nullptr;
    CurvePlot* difference_ = nullptr;
    QLabel* figures_ = nullptr;
    const VcgtTable& table_;
    std::optional<VcgtTable> comparison_;
    QString comparisonLabel_;
    const FileOps* fileOps_ = &systemFileOps();
    void fillCompareMenu();
    void updateFigures();
};

} // namespace rampolo
