#include "video_card_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "messages.h"
#include "output_access.h"
#include "platform.h"
#include "ui_texts.h"

namespace rampolo {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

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
    list_->setHeaderLabels({QString::fromLatin1(texts::kOutputColumn), QString::fromLatin1(texts::kEntriesColumn),
                            QString::fromLatin1(texts::kVerdictColumn), QString::fromLatin1(texts::kProfileColumn),
                            QString::fromLatin1(texts::kSourceColumn)});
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
    reset_ = button(texts::kResetButton, "resetButton");
    connect(show_, &QPushButton::clicked, this, &VideoCardWindow::onShow);
    connect(compare_, &QPushButton::clicked, this, &VideoCardWindow::onCompare);
    connect(loadButton_, &QPushButton::clicked, this, &VideoCardWindow::onLoadCalibration);
    connect(reset_, &QPushButton::clicked, this, &VideoCardWindow::onReset);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const display::OutputStatus* s = selected();
        selectedName_ = s ? q(s->output.name) : QString();
        updateButtons();
        if (s && s->ramp.valid())
            emit selectedRampChanged(selectedName_, tableFromRamp(s->ramp));
        else
            emit selectedRampChanged(selectedName_, std::nullopt);
    });

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {show_, compare_, loadButton_, reset_})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    resize(780, 260);

    // Other programs change ramps without notice: read them again while
    // the window is open.
    timer_ = new QTimer(this);
    timer_->setInterval(2000);
    connect(timer_, &QTimer::timeout, this, &VideoCardWindow::refresh);
    refresh();
}

VideoCardWindow::~VideoCardWindow() = default;

void VideoCardWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer_->start();
}

void VideoCardWindow::hideEvent(QHideEvent* event)
{
    timer_->stop();
    QWidget::hideEvent(event);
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
}

void VideoCardWindow::fill()
{
    const QSignalBlocker quiet(list_);
    list_->clear();
    QTreeWidgetItem* keep = nullptr;
    for (const display::OutputStatus& s : statuses_) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, q(display::outputLabel(s.output)));
        item->setText(1, QString::number(s.output.rampSize));
        item->setText(2, q(s.verdictText));
        item->setText(3, s.profile ? q(display::profileWhere(*s.profile)) : QString::fromLatin1(texts::kNoProfile));
        item->setText(4, s.profile ? q(s.profile->source) +
                                         (s.profile->screenLevel ? QString::fromLatin1(texts::kScreenLevel) : QString())
                                   : QString());
        item->setData(0, Qt::UserRole, q(s.output.name));
        if (q(s.output.name) == selectedName_)
            keep = item;
    }
    for (int c = 0; c < list_->columnCount() - 1; ++c)
        list_->resizeColumnToContents(c);
    if (!keep && list_->topLevelItemCount() > 0)
        keep = list_->topLevelItem(0);
    if (keep)
        keep->setSelected(true);
    selectedName_ = keep ? keep->data(0, Qt::UserRole).toString() : QString();
    updateButtons();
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
    reset_->setEnabled(loadable);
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
    if (!platform_.confirm(this, QString::fromLatin1(texts::kLoadQuestion).arg(what, name),
                           QString::fromLatin1(texts::kVideoCardCaption)))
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

void VideoCardWindow::onReset()
{
    load(QString::fromLatin1(texts::kLinearRamp), [](int size) { return VideoRamp::identity(size); });
}

} // namespace rampolo
