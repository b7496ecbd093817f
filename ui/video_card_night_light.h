#pragma once

#include <QGroupBox>
#include <QString>
#include <optional>
#include <string>

#include "night_light.h"
#include "night_light_report.h"
#include "platform.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QWidget;

namespace rampolo {

// The Video Card window's night light: Rampolo's own (night_light.h), set in
// the same file as rampolo-cli night sets it, and applied by the keeper,
// which is asked to take a change at once. Changes are written by Apply
// alone, not at each keystroke; the line beneath says what is set and what
// the keeper applies to each output, or that no keeper runs to apply it.
class VideoCardNightLight : public QGroupBox {
    Q_OBJECT
public:
    explicit VideoCardNightLight(Platform& platform, QWidget* parent = nullptr);

    // Reads the settings again (rampolo-cli night may have changed them:
    // the controls follow unless they hold a change not applied yet) and
    // shows `report`, the keeper's, and `keeper`, the one that runs.
    void refresh(const std::optional<display::NightLightReport>& report, const std::optional<RunningKeeper>& keeper);
    // Drops a change not applied (the window was closed on it): the next
    // refresh shows the settings as they are.
    void forgetEdits();
    // The first control, for the window's order of Tab.
    QWidget* firstControl() const;
    QWidget* lastControl() const;

signals:
    // The settings file was written.
    void applied();

public slots:
    void apply();

private:
    NightLightSettings fromControls() const;
    void showSettings(const NightLightSettings& settings);
    // Which fields show for the mode, and whether Apply has a change to write.
    void updateControls();
    void updateState();

    Platform& platform_;
    QComboBox* mode_ = nullptr;
    QSpinBox* kelvin_ = nullptr;
    QWidget* times_ = nullptr;
    QTimeEdit* from_ = nullptr;
    QTimeEdit* to_ = nullptr;
    QWidget* location_ = nullptr;
    QDoubleSpinBox* latitude_ = nullptr;
    QDoubleSpinBox* longitude_ = nullptr;
    QPushButton* apply_ = nullptr;
    QLabel* state_ = nullptr;
    // What the file holds, or nothing with `problem_` when it cannot be read.
    std::optional<NightLightSettings> saved_;
    QString problem_;
    std::optional<display::NightLightReport> report_;
    std::optional<RunningKeeper> keeper_;
};

} // namespace rampolo
