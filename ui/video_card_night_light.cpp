#include "video_card_night_light.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <filesystem>

#include "mnemonic.h"
#include "night_light_settings.h"
#include "ui_texts.h"

namespace rampolo {

namespace {

using Mode = NightLightSettings::Mode;

QString q(const std::string& s) { return QString::fromStdString(s); }
QString l(const char* s) { return QString::fromLatin1(s); }

// The same setting: what its file would hold, which leaves out the fields
// its mode does not use.
bool sameSetting(const NightLightSettings& a, const NightLightSettings& b)
{
    return display::nightLightSettingsJson(a) == display::nightLightSettingsJson(b);
}

// The temperature each output shows, in the report's order, after a colon;
// nothing for a report that names no output. An output the keeper has left
// to another program shows none of its night light: it is said apart
// (leftAloneText).
QString appliedText(const display::NightLightReport& report)
{
    QStringList parts;
    bool leftAlone = false;
    for (const display::AppliedNightLight& a : report.outputs) {
        const QString output = q(a.output);
        if (a.leftAlone)
            leftAlone = true;
        else if (a.kelvin != a.target)
            parts << l(texts::kNightLightOutputFading).arg(output).arg(a.kelvin).arg(a.target);
        else if (a.kelvin == kNoNightLight)
            parts << l(texts::kNightLightOutputNone).arg(output);
        else
            parts << l(texts::kNightLightOutput).arg(output).arg(a.kelvin);
    }
    if (parts.isEmpty())
        return leftAlone ? l(texts::kNightLightToNoOutput) : QString();
    return QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

// Each output the keeper has left to another program, as rampolo-cli night
// says it, with the keeper's advice where two night lights want it.
QString leftAloneText(const display::NightLightReport& report)
{
    QString text;
    for (const display::AppliedNightLight& a : report.outputs) {
        if (!a.leftAlone)
            continue;
        const std::string advice = display::twoNightLightsText(a);
        text += l(texts::kNightLightLeftAlone)
                    .arg(q(a.output), l(texts::kLeftToAnotherProgram),
                         advice.empty() ? QString() : QStringLiteral("; ") + q(advice));
    }
    return text;
}

} // namespace

VideoCardNightLight::VideoCardNightLight(Platform& platform, QWidget* parent)
    : QGroupBox(withMnemonic(texts::kNightLightGroup, texts::kNightLightKey), parent), platform_(platform)
{
    setObjectName(QStringLiteral("nightLight"));
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("nightLightMode"));
    // In the order of NightLightSettings::Mode, which each item holds.
    for (const auto& [text, mode] :
         {std::pair{texts::kNightLightOff, Mode::Off}, std::pair{texts::kNightLightAlways, Mode::Always},
          std::pair{texts::kNightLightTimes, Mode::Times}, std::pair{texts::kNightLightLocation, Mode::Location}})
        mode_->addItem(l(text), static_cast<int>(mode));
    mode_->setAccessibleName(l(texts::kNightLightGroup));
    auto* kelvinLabel = new QLabel(withMnemonic(texts::kNightLightTemperature, texts::kNightLightTemperatureKey), this);
    kelvin_ = new QSpinBox(this);
    kelvin_->setObjectName(QStringLiteral("nightLightTemperature"));
    // The range the core accepts (kelvinProblem): the spin box takes no other.
    kelvin_->setRange(kNightLightLowest, kNightLightHighest);
    kelvin_->setSingleStep(100);
    kelvin_->setSuffix(l(texts::kKelvinSuffix));
    kelvin_->setValue(NightLightSettings().kelvin);
    kelvinLabel->setBuddy(kelvin_);

    times_ = new QWidget(this);
    auto* fromLabel = new QLabel(l(texts::kNightLightFrom), times_);
    from_ = new QTimeEdit(times_);
    from_->setObjectName(QStringLiteral("nightLightFrom"));
    auto* toLabel = new QLabel(l(texts::kNightLightTo), times_);
    to_ = new QTimeEdit(times_);
    to_->setObjectName(QStringLiteral("nightLightTo"));
    for (QTimeEdit* edit : {from_, to_})
        edit->setDisplayFormat(l(texts::kNightLightTimeFormat));
    fromLabel->setBuddy(from_);
    toLabel->setBuddy(to_);
    auto* timesLayout = new QHBoxLayout(times_);
    timesLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{fromLabel, from_, toLabel, to_})
        timesLayout->addWidget(w);

    location_ = new QWidget(this);
    auto* latitudeLabel = new QLabel(l(texts::kNightLightLatitude), location_);
    latitude_ = new QDoubleSpinBox(location_);
    latitude_->setObjectName(QStringLiteral("nightLightLatitude"));
    latitude_->setRange(-90, 90);
    auto* longitudeLabel = new QLabel(l(texts::kNightLightLongitude), location_);
    longitude_ = new QDoubleSpinBox(location_);
    longitude_->setObjectName(QStringLiteral("nightLightLongitude"));
    longitude_->setRange(-180, 180);
    for (QDoubleSpinBox* box : {latitude_, longitude_}) {
        // A hundredth of a degree is about a kilometre: sunset moves by
        // seconds within it.
        box->setDecimals(2);
        box->setSuffix(QString::fromUtf8(texts::kDegreesSuffix));
        box->setToolTip(l(texts::kNightLightLocationTip));
    }
    latitudeLabel->setBuddy(latitude_);
    longitudeLabel->setBuddy(longitude_);
    auto* locationLayout = new QHBoxLayout(location_);
    locationLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{latitudeLabel, latitude_, longitudeLabel, longitude_})
        locationLayout->addWidget(w);

    apply_ = new QPushButton(withMnemonic(texts::kNightLightApply, texts::kNightLightApplyKey), this);
    apply_->setObjectName(QStringLiteral("nightLightApply"));
    apply_->setAutoDefault(false);
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("nightLightState"));
    state_->setWordWrap(true);
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* controls = new QHBoxLayout;
    controls->addWidget(mode_);
    controls->addWidget(kelvinLabel);
    controls->addWidget(kelvin_);
    controls->addWidget(times_);
    controls->addWidget(location_);
    controls->addStretch();
    controls->addWidget(apply_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(state_);
    setTabOrder(mode_, kelvin_);
    setTabOrder(kelvin_, from_);
    setTabOrder(from_, to_);
    setTabOrder(to_, latitude_);
    setTabOrder(latitude_, longitude_);
    setTabOrder(longitude_, apply_);

    connect(mode_, &QComboBox::currentIndexChanged, this, &VideoCardNightLight::updateControls);
    connect(kelvin_, &QSpinBox::valueChanged, this, &VideoCardNightLight::updateControls);
    connect(from_, &QTimeEdit::timeChanged, this, &VideoCardNightLight::updateControls);
    connect(to_, &QTimeEdit::timeChanged, this, &VideoCardNightLight::updateControls);
    connect(latitude_, &QDoubleSpinBox::valueChanged, this, &VideoCardNightLight::updateControls);
    connect(longitude_, &QDoubleSpinBox::valueChanged, this, &VideoCardNightLight::updateControls);
    connect(apply_, &QPushButton::clicked, this, &VideoCardNightLight::apply);
    const NightLightSettings defaults;
    from_->setTime(QTime(defaults.fromMinute / 60, defaults.fromMinute % 60));
    to_->setTime(QTime(defaults.toMinute / 60, defaults.toMinute % 60));
    showSettings(defaults);
}

void VideoCardNightLight::forgetEdits()
{
    saved_.reset();
    problem_.clear();
}

QWidget* VideoCardNightLight::firstControl() const { return mode_; }
QWidget* VideoCardNightLight::lastControl() const { return apply_; }

NightLightSettings VideoCardNightLight::fromControls() const
{
    NightLightSettings s;
    s.mode = static_cast<Mode>(mode_->currentData().toInt());
    s.kelvin = kelvin_->value();
    s.fromMinute = from_->time().hour() * 60 + from_->time().minute();
    s.toMinute = to_->time().hour() * 60 + to_->time().minute();
    s.latitude = latitude_->value();
    s.longitude = longitude_->value();
    return s;
}

void VideoCardNightLight::showSettings(const NightLightSettings& s)
{
    mode_->setCurrentIndex(mode_->findData(static_cast<int>(s.mode)));
    kelvin_->setValue(s.kelvin);
    // The fields of another mode keep what they hold: its file leaves them
    // out, and a person who switches back finds them as they were.
    if (s.mode == Mode::Times) {
        from_->setTime(QTime(s.fromMinute / 60, s.fromMinute % 60));
        to_->setTime(QTime(s.toMinute / 60, s.toMinute % 60));
    } else if (s.mode == Mode::Location) {
        latitude_->setValue(s.latitude);
        longitude_->setValue(s.longitude);
    }
    updateControls();
}

void VideoCardNightLight::updateControls()
{
    const NightLightSettings s = fromControls();
    kelvin_->setEnabled(s.mode != Mode::Off);
    times_->setVisible(s.mode == Mode::Times);
    location_->setVisible(s.mode == Mode::Location);
    apply_->setEnabled(!saved_ || !sameSetting(s, *saved_));
}

void VideoCardNightLight::refresh(const std::optional<display::NightLightReport>& report,
                                  const std::optional<RunningKeeper>& keeper)
{
    report_ = report;
    keeper_ = keeper;
    // Before the first reading the controls hold nothing of the person's;
    // over a file that could not be read, whatever they hold is theirs.
    const bool edited = saved_ ? !sameSetting(fromControls(), *saved_) : !problem_.isEmpty();
    std::filesystem::path file;
    std::string reason;
    NightLightSettings read;
    if (display::nightLightSettingsFile(file, reason) && display::readNightLightSettings(file, read, reason)) {
        saved_ = read;
        problem_.clear();
        if (!edited)
            showSettings(read);
    } else {
        saved_.reset();
        problem_ = q(reason);
    }
    updateControls();
    updateState();
}

void VideoCardNightLight::updateState()
{
    if (!saved_) {
        state_->setText(l(texts::kNightLightUnreadable).arg(problem_));
        return;
    }
    // By the sun: whether it is day, night or between, as `night` says it.
    const std::string set = nightLightSettingsText(*saved_);
    const std::string sun = scheduleStateText(*saved_, display::momentNow());
    std::string shown = set;
    if (!sun.empty())
        shown.append(", ").append(sun);
    QString text = l(texts::kNightLightSet).arg(q(shown));
    // The keeper names the settings it read, which lag behind a change
    // until its next check.
    if (report_ && report_->settings == set)
        text += l(texts::kNightLightAppliedAsSet).arg(QString::number(report_->pid), appliedText(*report_));
    else if (report_)
        text += l(texts::kNightLightApplied)
                    .arg(QString::number(report_->pid), q(report_->settings), appliedText(*report_));
    if (report_)
        text += leftAloneText(*report_);
    else if (keeper_)
        text += l(texts::kNightLightNotReported).arg(keeper_->pid);
    else if (saved_->mode != Mode::Off)
        text += l(texts::kNightLightNoKeeper);
    state_->setText(text);
}

void VideoCardNightLight::apply()
{
    const NightLightSettings s = fromControls();
    // Refused in rampolo-cli night's words, before anything is written.
    if (const std::optional<std::string> problem = nightLightSettingsProblem(s)) {
        platform_.message(this, MessageKind::Warning, l(texts::kNightLightRefused).arg(q(*problem)),
                          l(texts::kNightLightCaption));
        return;
    }
    std::filesystem::path file;
    std::string reason;
    if (!display::nightLightSettingsFile(file, reason) || !display::writeNightLightSettings(file, s, reason)) {
        platform_.message(this, MessageKind::Error, l(texts::kNightLightNotSet), l(texts::kNightLightCaption),
                          q(reason));
        return;
    }
    saved_ = s;
    problem_.clear();
    // A keeper reads the settings at each check anyway; asked, it takes them
    // now rather than at the next. None that runs is what the line says.
    QString refused;
    platform_.askKeeperToCheck(refused);
    updateControls();
    updateState();
    emit applied();
}

} // namespace rampolo
