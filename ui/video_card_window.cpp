#include "video_card_window.h"

#include <QCheckBox>
#include <QFile>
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
#include <limits>

#include "card_answers.h"
#include "column_widths.h"
#include "file_paths.h"
#include "login_start_files.h"
#include "messages.h"
#include "mnemonic.h"
#include "monitor_assignments.h"
#include "output_access.h"
#include "platform.h"
#include "profile_name.h"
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

// The assigned profile in these windows' words.
ProfileName assignedName(const display::OutputStatus& s)
{
    return profileName(q(s.profile->path), s.expected ? q(s.expected->description) : QString());
}

// The profile on show in these windows' words; by its title when it has no file.
ProfileName onShowName(const ProfileOnShow& profile)
{
    if (profile.path.isEmpty())
        return {profile.title, {}, QString::fromLatin1(texts::kCalibrationOf).arg(profile.title)};
    return profileName(profile.path, {});
}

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
        if (s.profile && (s.profile->path.empty() ? loadExpectedCalibration(s.profile->bytes, expected)
                                                  : loadExpectedCalibration(s.profile->path, expected)))
            s.expected = std::move(expected);
    }
}

// The column of the assigned profile, whose tooltip is its own.
constexpr int kProfileColumn = 4;

// The widest a column is made for its texts, in average characters; a
// longer text is cut short, whole in its tooltip.
constexpr int kWidestColumnChars = 50;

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
    auto* keeper = new QHBoxLayout;
    keeper->addWidget(keepAtLogin_);
    keeper->addWidget(keepResult_, 1);
    layout->addLayout(keeper);
    layout->addLayout(buttons);
    resize(780, 260);
    // Tab follows the layout from top to bottom: the list, the check box
    // below it, then the buttons from left to right.
    QWidget* previous = list_;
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
    if (read) {
        statuses_ = display::outputStatuses(*card_, outputs);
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
    // rampolo-cli keep --install or --uninstall may have run elsewhere.
    readKeepAtLogin();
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
        if (s.profile) {
            const ProfileName name = assignedName(s);
            item->setText(kProfileColumn, name.text);
            item->setToolTip(kProfileColumn, name.tooltip);
        } else {
            item->setText(kProfileColumn, QString::fromLatin1(texts::kNoProfile));
        }
        item->setText(5, s.profile ? q(s.profile->source) +
                                         (s.profile->screenLevel ? QString::fromLatin1(texts::kScreenLevel) : QString())
                                   : QString());
        item->setData(0, Qt::UserRole, q(s.output.name));
        if (q(s.output.name) == selectedName_)
            keep = item;
    }
    fitColumns();
    updateCutTooltips();
    if (!keep && list_->topLevelItemCount() > 0)
        keep = list_->topLevelItem(0);
    if (keep)
        keep->setSelected(true);
    // A reading that found no outputs (a server that did not answer) keeps
    // the selection for the next one that does.
    if (keep)
        selectedName_ = keep->data(0, Qt::UserRole).toString();
    updateButtons();
}

void VideoCardWindow::fitColumns()
{
    if (columnsFitted_)
        return;
    // Each cell as wide as the list's own delegate draws it, up to the widest
    // a column is made.
    QStyleOptionViewItem option;
    option.initFrom(list_);
    option.widget = list_;
    option.font = list_->font();
    const int widest = kWidestColumnChars * list_->fontMetrics().averageCharWidth();
    std::vector<int> wanted;
    for (int c = 0; c < list_->columnCount(); ++c) {
        int width = list_->header()->sectionSizeHint(c);
        for (int row = 0; row < list_->topLevelItemCount(); ++row)
            width = std::max(width, list_->itemDelegate()->sizeHint(option, list_->model()->index(row, c)).width());
        wanted.push_back(std::min(width, std::max(widest, list_->header()->sectionSizeHint(c))));
    }
    // Until there are rows the headings alone are fitted; the first reading
    // with outputs fits them once and for all.
    columnsFitted_ = list_->topLevelItemCount() > 0;
    // Every column, "Found in" included, within the screen: worked out from
    // the parts rather than the viewport, which has no size before the
    // window is shown.
    const QMargins around = layout() ? layout()->contentsMargins() : QMargins();
    const int chrome = around.left() + around.right() + 2 * list_->frameWidth() +
                       list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    const int room = screen() ? screen()->availableGeometry().width() - chrome : std::numeric_limits<int>::max();
    const std::vector<int> widths = fitWithin(wanted, room);
    int total = 0;
    for (int c = 0; c < list_->columnCount(); ++c) {
        // The last column stretches to the window's edge.
        if (c < list_->columnCount() - 1)
            list_->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
        total += widths[static_cast<std::size_t>(c)];
    }
    // Once shown, the window keeps the size it was given or the user chose.
    if (!shownOnce_)
        resize(std::max(width(), total + chrome), height());
}

void VideoCardWindow::updateCutTooltips()
{
    QStyleOptionViewItem option;
    option.initFrom(list_);
    option.widget = list_;
    option.font = list_->font();
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list_->topLevelItem(row);
        for (int c = 0; c < list_->columnCount(); ++c) {
            // The assigned profile's tooltip names its file in full already.
            if (c == kProfileColumn)
                continue;
            const bool cut =
                list_->itemDelegate()->sizeHint(option, list_->model()->index(row, c)).width() > list_->columnWidth(c);
            item->setToolTip(c, cut ? item->text(c) : QString());
        }
    }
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
        QString::fromLatin1(texts::kCompareResult).arg(q(s->output.name), onShowName(*profile).text, q(verdictText(c))) +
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
    int heldBits = 16;
    if (!display::loadAndCheck(*card_, output, ramp(output.rampSize), reason, &heldBits))
        platform_.message(this, MessageKind::Error, QString::fromLatin1(texts::kLoadFailed).arg(what, name),
                          QString::fromLatin1(texts::kVideoCardCaption), q(reason));
    else
        platform_.message(this, MessageKind::Information,
                          QString::fromLatin1(texts::kLoadDone).arg(name, what, q(display::readBackText(heldBits))),
                          QString::fromLatin1(texts::kVideoCardCaption));
    refresh();
}

void VideoCardWindow::onLoadCalibration()
{
    const std::optional<ProfileOnShow> profile = profileOnShow_ ? profileOnShow_() : std::nullopt;
    if (!profile)
        return;
    load(onShowName(*profile).calibration,
         [table = profile->table](int size) { return rampFromTable(table, size); });
}

void VideoCardWindow::onLoadAssigned()
{
    const display::OutputStatus* s = selected();
    if (!s || !s->expected || !s->profile)
        return;
    load(assignedName(*s).calibration,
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
    const std::filesystem::path profile = fsPath(*chosen);
    auto failed = [&](const std::string& reason) {
        platform_.message(this, MessageKind::Error,
                          QString::fromLatin1(texts::kAssignFailed).arg(profileName(*chosen, {}).text, monitor),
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
    const QString kept = qPath(assignments.find(output.monitorId)->profile);
    const ProfileName name = profileName(kept, q(expected.description));
    QString text = QString::fromLatin1(texts::kAssignDone).arg(monitor, name.text);
    QString refusal;
    if (platform_.assignColordProfile(q(output.name), kept, refusal))
        text += QString::fromLatin1(texts::kAssignColordDone);
    else if (!refusal.isEmpty())
        text += QString::fromLatin1(texts::kAssignColordRefused).arg(refusal);
    // Only a keeper loads what is assigned: one running, or one that starts
    // at login.
    text += QString::fromLatin1(platform_.runningKeeper() || keepAtLogin_->isChecked() ? texts::kAssignKeeperKeeps
                                                                                         : texts::kAssignNoKeeper);
    // A box has no tooltip: its details hold what the list's tooltip does.
    platform_.message(this, MessageKind::Information, text, QString::fromLatin1(texts::kAssignCaption), name.tooltip);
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
