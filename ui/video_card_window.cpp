#include "video_card_window.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "keeper.h"
#include "login_start_files.h"
#include "messages.h"
#include "monitor_assignments.h"
#include "output_access.h"
#include "platform.h"
#include "ui_texts.h"

namespace rampolo {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Whether a keeper runs and since when: the time alone for today.
QString keptText(const std::optional<RunningKeeper>& keeper)
{
    if (!keeper)
        return QString::fromLatin1(texts::kNoKeeper);
    const bool today = keeper->since.date() == QDate::currentDate();
    return QString::fromLatin1(texts::kKeptBy)
        .arg(keeper->since.toString(QString::fromLatin1(today ? texts::kTimeToday : texts::kTimeEarlier)))
        .arg(keeper->pid);
}

// The assigned profile as a person knows it: its description, else its file's name.
QString assignedTitle(const display::OutputStatus& s)
{
    if (s.expected && !s.expected->description.empty())
        return q(s.expected->description);
    return s.profile ? QFileInfo(q(s.profile->path)).completeBaseName() : QString();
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
    QStringList headings;
    for (const char* heading : {texts::kOutputColumn, texts::kEntriesColumn, texts::kVerdictColumn, texts::kKeptColumn,
                                texts::kProfileColumn, texts::kSourceColumn})
        headings << QString::fromLatin1(heading);
    list_->setHeaderLabels(headings);
    list_->header()->setStretchLastSection(true);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("videoCardStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    show_ = button(texts::kShowButton, "showRampButton");
    compare_ = button(texts::kCompareButton, "compareButton");
    loadButton_ = button(texts::kLoadButton, "loadCalibrationButton");
    loadAssigned_ = button(texts::kLoadAssignedButton, "loadAssignedButton");
    reset_ = button(texts::kResetButton, "resetButton");
    assign_ = button(texts::kAssignButton, "assignButton");
    keepAtLogin_ = new QCheckBox(QString::fromLatin1(texts::kKeepAtLogin), this);
    keepAtLogin_->setObjectName(QStringLiteral("keepAtLogin"));
    keepAtLogin_->setToolTip(QString::fromLatin1(texts::kKeepAtLoginTip));
    keepResult_ = new QLabel(this);
    keepResult_->setObjectName(QStringLiteral("keepResult"));
    keepResult_->setWordWrap(true);
    keepResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);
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
    auto* close = button(texts::kCloseButton, "closeButton");
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(status_);
    auto* keeper = new QHBoxLayout;
    keeper->addWidget(keepAtLogin_);
    keeper->addWidget(keepResult_, 1);
    layout->addLayout(keeper);
    layout->addLayout(buttons);
    resize(780, 260);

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
    timer_->start();
    emit following(true);
}

void VideoCardWindow::hideEvent(QHideEvent* event)
{
    timer_->stop();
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
    if (!card_ || !card_->outputs(outputs, why)) {
        if (card_)
            reason = q(why);
        card_.reset();
        statuses_.clear();
        status_->setText(QStringLiteral("%1: %2").arg(
            QLatin1String(kNoVideoCardText.data(), static_cast<qsizetype>(kNoVideoCardText.size())), reason));
    } else {
        statuses_ = display::outputStatuses(*card_, outputs);
        QString text = q(card_->description());
        if (const std::optional<std::string> refusal = card_->loadRefusal())
            text += QStringLiteral(" - ") + QString::fromLatin1(texts::kLoadRefusedHere) + q(*refusal);
        status_->setText(text);
    }
    fill();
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

void VideoCardWindow::fill()
{
    const QSignalBlocker quiet(list_);
    list_->clear();
    QTreeWidgetItem* keep = nullptr;
    const std::optional<RunningKeeper> keeper = platform_.runningKeeper();
    for (const display::OutputStatus& s : statuses_) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, q(display::outputAndMonitor(s.output)));
        item->setText(1, QString::number(s.output.rampSize));
        item->setText(2, q(s.verdictText));
        // A keeper keeps each output that has a profile to keep. Where a
        // ramp lasts only while its holder runs, the holder is what counts.
        const display::RampHolder holder = s.output.holder;
        if (holder != display::RampHolder::Unsaid && !(holder == display::RampHolder::Rampolo && keeper))
            item->setText(3, QString::fromLatin1(display::rampHolderText(holder)));
        else if (!s.output.switchedOff)
            item->setText(3, keeper && !s.profile ? QString::fromLatin1(texts::kNothingToKeep) : keptText(keeper));
        item->setText(4, s.profile ? q(display::profileWhere(*s.profile, s.expected ? s.expected->description : ""))
                                   : QString::fromLatin1(texts::kNoProfile));
        if (s.profile && s.expected && !s.expected->description.empty())
            item->setToolTip(4, q(s.expected->description));
        item->setText(5, s.profile ? q(s.profile->source) +
                                         (s.profile->screenLevel ? QString::fromLatin1(texts::kScreenLevel) : QString())
                                   : QString());
        item->setData(0, Qt::UserRole, q(s.output.name));
        if (q(s.output.name) == selectedName_)
            keep = item;
    }
    fitColumns();
    if (!keep && list_->topLevelItemCount() > 0)
        keep = list_->topLevelItem(0);
    if (keep)
        keep->setSelected(true);
    selectedName_ = keep ? keep->data(0, Qt::UserRole).toString() : QString();
    updateButtons();
}

void VideoCardWindow::fitColumns()
{
    // Each cell as wide as the list's own delegate draws it.
    QStyleOptionViewItem option;
    option.initFrom(list_);
    option.widget = list_;
    option.font = list_->font();
    int needed = 0;
    bool grown = false;
    for (int c = 0; c < list_->columnCount(); ++c) {
        int width = list_->header()->sectionSizeHint(c);
        for (int row = 0; row < list_->topLevelItemCount(); ++row)
            width = std::max(width, list_->itemDelegate()->sizeHint(option, list_->model()->index(row, c)).width());
        // The last column stretches to the window's edge; it only says how
        // wide the window should be.
        if (c < list_->columnCount() - 1 && (!columnsFitted_ || width > list_->columnWidth(c))) {
            list_->setColumnWidth(c, width);
            grown = true;
        }
        needed += c < list_->columnCount() - 1 ? list_->columnWidth(c) : width;
    }
    columnsFitted_ = true;
    // Wider when the columns need it, as far as the screen allows, so that
    // "Found in" is not left behind a scroll bar. Worked out from the parts
    // rather than the viewport, which has no size yet at the first reading.
    const QMargins around = layout() ? layout()->contentsMargins() : QMargins();
    int width = needed + around.left() + around.right() + 2 * list_->frameWidth() +
                list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    if (const QScreen* s = screen())
        width = std::min(width, s->availableGeometry().width());
    if (grown && width > this->width())
        resize(width, height());
}

const display::OutputStatus* VideoCardWindow::selected() const
{
    const QList<QTreeWidgetItem*> items = list_->selectedItems();
    if (items.isEmpty())
        return nullptr;
    const QString name = items.constFirst()->data(0, Qt::UserRole).toString();
    for (const display::OutputStatus& s : statuses_)
        if (q(s.output.name) == name)
            return &s;
    return nullptr;
}

bool VideoCardWindow::selectOutput(const QString& name)
{
    for (int k = 0; k < list_->topLevelItemCount(); ++k)
        if (list_->topLevelItem(k)->data(0, Qt::UserRole).toString() == name) {
            list_->clearSelection();
            list_->topLevelItem(k)->setSelected(true);
            return true;
        }
    return false;
}

void VideoCardWindow::updateButtons()
{
    const display::OutputStatus* s = selected();
    const bool readable = s && s->ramp.valid();
    const bool profile = profileOnShow_ && profileOnShow_().has_value();
    const bool loadable = card_ && !card_->loadRefusal() && s && s->output.rampSize >= 2;
    show_->setEnabled(readable);
    compare_->setEnabled(readable && profile);
    loadButton_->setEnabled(loadable && profile);
    // Greyed out for want of a profile: the tooltip says so. Other reasons
    // (no output, loading refused) are in the list and the line below it.
    compare_->setToolTip(profile ? QString() : QString::fromLatin1(texts::kNoProfileOnShow));
    loadButton_->setToolTip(compare_->toolTip());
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
    const Comparison c = compareWithCalibration(s->ramp, profile->table);
    platform_.message(
        this, MessageKind::Information,
        QString::fromLatin1(texts::kCompareResult).arg(q(s->output.name), profile->title, q(verdictText(c))) +
            QStringLiteral("\n\n") + q(comparisonFigures(c)),
        QString::fromLatin1(texts::kVideoCardCaption));
}

void VideoCardWindow::load(const QString& what, const std::function<VideoRamp(int size)>& ramp)
{
    const display::OutputStatus* s = selected();
    if (!s || !card_)
        return;
    const display::Output output = s->output;
    const QString name = q(output.name);
    // A keeper puts the assigned profile back: loading by hand lasts seconds.
    const std::optional<RunningKeeper> keeper = s->profile ? platform_.runningKeeper() : std::nullopt;
    const QString question = keeper ? QString::fromLatin1(texts::kLoadQuestionKept).arg(what, name).arg(keeper->pid)
                                    : QString::fromLatin1(texts::kLoadQuestion).arg(what, name);
    if (!platform_.confirm(this, question, QString::fromLatin1(texts::kVideoCardCaption)))
        return;
    std::string reason;
    if (!display::loadAndCheck(*card_, output, ramp(output.rampSize), reason))
        platform_.message(this, MessageKind::Error, QString::fromLatin1(texts::kLoadFailed).arg(what, name),
                          QString::fromLatin1(texts::kVideoCardCaption), q(reason));
    else
        platform_.message(this, MessageKind::Information, QString::fromLatin1(texts::kLoadDone).arg(name, what),
                          QString::fromLatin1(texts::kVideoCardCaption));
    refresh();
}

void VideoCardWindow::onLoadCalibration()
{
    const std::optional<ProfileOnShow> profile = profileOnShow_ ? profileOnShow_() : std::nullopt;
    if (!profile)
        return;
    load(QString::fromLatin1(texts::kCalibrationOf).arg(profile->title),
         [table = profile->table](int size) { return rampFromTable(table, size); });
}

void VideoCardWindow::onLoadAssigned()
{
    const display::OutputStatus* s = selected();
    if (!s || !s->expected)
        return;
    load(QString::fromLatin1(texts::kCalibrationOf).arg(assignedTitle(*s)),
         [table = s->expected->table](int size) { return rampFromTable(table, size); });
}

void VideoCardWindow::onReset()
{
    load(QString::fromLatin1(texts::kLinearRamp), [](int size) { return VideoRamp::identity(size); });
}

void VideoCardWindow::onAssign()
{
    const display::OutputStatus* s = selected();
    if (!s || s->output.switchedOff)
        return;
    const display::Output output = s->output;
    OpenFileRequest request;
    request.title = QString::fromLatin1(texts::kAssignTitle);
    // A calibration file is kept as well as a profile.
    request.filter = QString::fromLatin1(texts::kProfileFilter) + QStringLiteral(";;") +
                     QString::fromLatin1(texts::kCalibrationOpenFilter);
    request.initialFolder = platform_.profileFolder();
    const std::optional<QString> chosen = platform_.openFile(this, request);
    if (!chosen)
        return;
    const QString monitor = q(display::outputAndMonitor(output));
    const std::filesystem::path profile = QFile::encodeName(*chosen).toStdString();
    auto failed = [&](const std::string& reason) {
        platform_.message(this, MessageKind::Error, QString::fromLatin1(texts::kAssignFailed).arg(*chosen, monitor),
                          QString::fromLatin1(texts::kAssignCaption), q(reason));
    };
    // Only a profile that can be kept is recorded.
    ExpectedCalibration expected;
    if (const LoadResult loaded = loadExpectedCalibration(profile, expected); !loaded)
        return failed(oneLine(loadFailureText(loaded.outcome), loaded.reason));
    std::filesystem::path file;
    display::MonitorAssignments assignments;
    std::string reason;
    if (!display::assignmentsFile(file, reason) || !display::readAssignments(file, assignments, reason) ||
        !assignments.set(output, profile, reason) || !display::writeAssignments(file, assignments, reason))
        return failed(reason);
    const QString kept = q(assignments.find(output.monitorId)->profile.string());
    QString text = QString::fromLatin1(texts::kAssignDone).arg(monitor, kept);
    QString refusal;
    if (platform_.assignColordProfile(q(output.name), kept, refusal))
        text += QString::fromLatin1(texts::kAssignColordDone);
    else
        text += QString::fromLatin1(texts::kAssignColordRefused).arg(refusal);
    platform_.message(this, MessageKind::Information, text, QString::fromLatin1(texts::kAssignCaption));
    refresh();
}

void VideoCardWindow::readKeepAtLogin()
{
    display::LoginStart files;
    std::string reason;
    if (!display::loginStartFiles(files, reason)) {
        keepAtLogin_->setEnabled(false);
        keepResult_->setText(q(reason));
        return;
    }
    const std::vector<std::filesystem::path> all = files.all();
    keepAtLogin_->setChecked(std::any_of(all.begin(), all.end(), [this](const std::filesystem::path& file) {
        return platform_.fileExists(QString::fromStdU16String(file.u16string()));
    }));
}

void VideoCardWindow::onKeepAtLogin(bool keep)
{
    const QStringList arguments = {QStringLiteral("keep"),
                                   keep ? QStringLiteral("--install") : QStringLiteral("--uninstall")};
    const ProgramRun run = platform_.runCli(arguments);
    const QString command = QString::fromLatin1(texts::kCliName) + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    keepResult_->setText(
        run.status == 0
            ? QString::fromLatin1(texts::kCommandDone).arg(command, run.output)
            : QString::fromLatin1(texts::kCommandFailed).arg(command, QString::number(run.status), run.output));
    readKeepAtLogin();
    refresh();
}

} // namespace rampolo
