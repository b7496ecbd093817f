// The Video Card window itself: its controls and their order, the readings
// of the outputs every 2 s while it is shown, and the selection it announces.
#include "video_card_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "card_answers.h"
#include "expected_calibration.h"
#include "messages.h"
#include "mnemonic.h"
#include "monitor_assignments.h"
#include "output_access.h"
#include "platform.h"
#include "ui_texts.h"
#include "video_card_night_light.h"

namespace rampolo {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A switched-off output's monitor keeps its assigned profile, which the
// statuses leave out as there is no ramp to compare it with: looked up as
// for any other output, to be shown all the same.
void addSwitchedOffProfiles(display::VideoCard& card, std::vector<display::OutputStatus>& statuses)
{
    const display::MonitorAssignments assignments = display::currentAssignments();
    for (display::OutputStatus& s : statuses) {
        if (!s.output.switchedOff || s.profile)
            continue;
        s.profile = display::profileToKeep(card, s.output, assignments);
        ExpectedCalibration expected;
        if (s.profile && display::loadProfileCalibration(*s.profile, expected))
            s.expected = std::move(expected);
    }
}

} // namespace

VideoCardWindow::VideoCardWindow(Platform& platform, std::function<std::optional<ProfileOnShow>()> profileOnShow,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window), platform_(platform), profileOnShow_(std::move(profileOnShow))
{
    setObjectName(QStringLiteral("videoCardWindow"));
    setWindowTitle(QString::fromLatin1(texts::kVideoCardTitle));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("outputList"));
    list_->setAccessibleName(QString::fromLatin1(texts::kOutputListName));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A text longer than its column keeps both ends: a path its file name.
    // The verdict and the keeper's state wrap instead (video_card_list.cpp).
    list_->setTextElideMode(Qt::ElideMiddle);
    QStringList headings;
    for (const char* heading : {texts::kOutputColumn, texts::kEntriesColumn, texts::kVerdictColumn, texts::kKeptColumn,
                                texts::kProfileColumn, texts::kSourceColumn})
        headings << QString::fromLatin1(heading);
    list_->setHeaderLabels(headings);
    list_->header()->setStretchLastSection(true);
    setUpListColumns();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("videoCardStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto button = [this](const char* text, char key, const char* name) {
        auto* b = new QPushButton(withMnemonic(text, key), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    show_ = button(texts::kShowButton, texts::kShowKey, "showRampButton");
    compare_ = button(texts::kCompareButton, texts::kCompareKey, "compareButton");
    loadButton_ = button(texts::kLoadButton, texts::kLoadKey, "loadCalibrationButton");
    loadAssigned_ = button(texts::kLoadAssignedButton, texts::kLoadAssignedKey, "loadAssignedButton");
    reset_ = button(texts::kResetButton, texts::kResetKey, "resetButton");
    assign_ = button(texts::kAssignButton, texts::kAssignKey, "assignButton");
    keepAtLogin_ = new QCheckBox(withMnemonic(texts::kKeepAtLogin, texts::kKeepAtLoginKey), this);
    keepAtLogin_->setObjectName(QStringLiteral("keepAtLogin"));
    keepAtLogin_->setToolTip(QString::fromLatin1(texts::kKeepAtLoginTip));
    keepResult_ = new QLabel(this);
    keepResult_->setObjectName(QStringLiteral("keepResult"));
    keepResult_->setWordWrap(true);
    keepResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    nightLight_ = new VideoCardNightLight(platform_, this);
    // The outputs read again at once: their verdicts say what the keeper
    // now applies.
    connect(nightLight_, &VideoCardNightLight::applied, this, &VideoCardWindow::refresh);
    connect(assign_, &QPushButton::clicked, this, &VideoCardWindow::onAssign);
    // clicked, not toggled: only the user's click runs the command.
    connect(keepAtLogin_, &QCheckBox::clicked, this, &VideoCardWindow::onKeepAtLogin);
    connect(show_, &QPushButton::clicked, this, &VideoCardWindow::onShow);
    connect(compare_, &QPushButton::clicked, this, &VideoCardWindow::onCompare);
    connect(loadButton_, &QPushButton::clicked, this, &VideoCardWindow::onLoadCalibration);
    connect(loadAssigned_, &QPushButton::clicked, this, &VideoCardWindow::onLoadAssigned);
    connect(reset_, &QPushButton::clicked, this, &VideoCardWindow::onReset);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const display::OutputStatus* s = selected();
        selectedName_ = s ? q(s->output.name) : QString();
        updateButtons();
        announceSelection();
    });

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {show_, compare_, loadButton_, loadAssigned_, reset_, assign_})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* close = button(texts::kCloseButton, texts::kCloseKey, "closeButton");
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(status_);
    layout->addWidget(nightLight_);
    auto* keeper = new QHBoxLayout;
    keeper->addWidget(keepAtLogin_);
    keeper->addWidget(keepResult_, 1);
    layout->addLayout(keeper);
    layout->addLayout(buttons);
    resize(780, 360);
    // Tab follows the layout from top to bottom: the list, the night light
    // (its own order within), the check box, then the buttons from left to
    // right.
    setTabOrder(list_, nightLight_->firstControl());
    QWidget* previous = nightLight_->lastControl();
    for (QWidget* next : std::initializer_list<QWidget*>{keepAtLogin_, show_, compare_, loadButton_, loadAssigned_,
                                                         reset_, assign_, close}) {
        setTabOrder(previous, next);
        previous = next;
    }
    connect(list_->header(), &QHeaderView::sectionResized, this, &VideoCardWindow::updateCutTooltips);

    // Other programs change ramps without notice: read them again while
    // the window is open.
    timer_ = new QTimer(this);
    timer_->setInterval(2000);
    connect(timer_, &QTimer::timeout, this, &VideoCardWindow::refresh);
    readKeepAtLogin();
    refresh();
}

VideoCardWindow::~VideoCardWindow() = default;

void VideoCardWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

void VideoCardWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    shownOnce_ = true;
    timer_->start();
    emit following(true);
}

void VideoCardWindow::hideEvent(QHideEvent* event)
{
    timer_->stop();
    // Closed on a night-light change not applied: opened again, it shows
    // the settings as they are then.
    nightLight_->forgetEdits();
    QWidget::hideEvent(event);
    emit following(false);
}

void VideoCardWindow::refresh()
{
    QString reason;
    if (!card_)
        card_ = platform_.openVideoCard(reason);
    std::string why;
    std::vector<display::Output> outputs;
    bool read = card_ && card_->outputs(outputs, why);
    // What the keeper's night light applies: a ramp that is the calibration
    // warmed by it is said to be so, not "not loaded".
    const std::optional<display::NightLightReport> night = platform_.keeperNightLight();
    nightReport_ = night;
    if (read) {
        std::optional<bool> tool; // asked once, where a ramp needs it
        statuses_ = display::outputStatuses(
            *card_, outputs, [&night](const std::string& output) { return display::shownKelvin(night, output); },
            [&] {
                // GNOME's compositor composes its own Night Light with the calibration.
                return tool ? *tool : *(tool = card_->keepsCalibrationItself() || platform_.nightLightToolRuns());
            });
        // A ramp that could not be read because the server stopped answering
        // says nothing of its output: the reading failed as a whole.
        for (const display::OutputStatus& s : statuses_)
            if (!s.output.switchedOff && !s.ramp.valid() && !cardAnswers(*card_, why)) {
                read = false;
                break;
            }
    }
    if (!read) {
        if (card_)
            reason = q(why);
        card_.reset();
        statuses_.clear();
        status_->setText(QStringLiteral("%1: %2").arg(
            QLatin1String(kNoVideoCardText.data(), static_cast<qsizetype>(kNoVideoCardText.size())), reason));
    } else {
        addSwitchedOffProfiles(*card_, statuses_);
        QString text = q(card_->description());
        if (const std::optional<std::string> refusal = card_->loadRefusal())
            text += QStringLiteral(" - ") + QString::fromLatin1(texts::kLoadRefusedHere) + q(*refusal);
        status_->setText(text);
    }
    // rampolo-cli keep --install or --uninstall may have run elsewhere, and
    // rampolo-cli night.
    readKeepAtLogin();
    nightLight_->refresh(night, platform_.runningKeeper());
    fill();
    // Only a reading that succeeded says which outputs there are: one the
    // server did not answer leaves what compares with them as it was.
    if (read)
        emit outputsRead(statuses_);
}

void VideoCardWindow::announceSelection()
{
    const display::OutputStatus* s = selected();
    if (s && s->ramp.valid())
        emit selectedRampChanged(q(s->output.name), tableFromRamp(s->ramp));
    else
        emit selectedRampChanged(s ? q(s->output.name) : QString(), std::nullopt);
}

} // namespace rampolo
