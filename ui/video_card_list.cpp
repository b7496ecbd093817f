// The Video Card window's list: a row per output, its columns fitted to
// their texts once and shared out again when the list is resized, and the
// row selected.
#include "video_card_window.h"

#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <limits>

#include "column_widths.h"
#include "output_access.h"
#include "platform.h"
#include "ui_texts.h"
#include "video_card_names.h"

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

enum Column { kOutputColumn, kEntriesColumn, kVerdictColumn, kKeptColumn, kProfileColumn, kSourceColumn };

// The columns that say what is so, the verdict and the keeper's state: never
// cut, they take the width first and wrap at words where the list is too
// narrow for them even so. The others have what is left in this order, and
// are cut in their middle: "Found in" first, then the assigned profile's
// path.
bool wraps(int column) { return column == kVerdictColumn || column == kKeptColumn; }
const std::vector<int> kWidthFirst = {kVerdictColumn, kKeptColumn,    kEntriesColumn,
                                      kOutputColumn,  kProfileColumn, kSourceColumn};

// The widest a column that may be cut makes the window at first, in average
// characters: a longer text (a path) is cut short, whole in its tooltip,
// until the window is made wider.
constexpr int kWidestColumnChars = 50;

// The list's cells: a wrapping column's as tall as its lines at the column's
// width (a tree view asks a cell's height without saying the width), every
// other text on one line.
class ListDelegate : public QStyledItemDelegate {
public:
    explicit ListDelegate(QTreeWidget* list) : QStyledItemDelegate(list), list_(list) {}

    // A cell as wide as its text on one line, whatever its column.
    QSize naturalSize(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem one = option;
        one.rect = QRect();
        return QStyledItemDelegate::sizeHint(one, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!wraps(index.column()))
            return QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem within = option;
        within.rect = QRect(0, 0, std::max(1, list_->columnWidth(index.column())), 1);
        return QStyledItemDelegate::sizeHint(within, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The style wraps at words only within a valid rectangle: a natural
        // size is asked without one.
        if (wraps(index.column()))
            option->features |= QStyleOptionViewItem::WrapText;
        else
            option->features &= ~QStyleOptionViewItem::WrapText;
    }

private:
    QTreeWidget* list_;
};

} // namespace

void VideoCardWindow::setUpListColumns()
{
    list_->setItemDelegate(new ListDelegate(list_));
    list_->setUniformRowHeights(false);
    list_->viewport()->installEventFilter(this);
}

bool VideoCardWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The list's width changed (the window resized, a scroll bar came or
    // went): the columns share the new width.
    if (watched == list_->viewport() && event->type() == QEvent::Resize && columnsFitted_)
        layoutColumns(list_->viewport()->width());
    return QWidget::eventFilter(watched, event);
}

void VideoCardWindow::fill()
{
    const QSignalBlocker quiet(list_);
    list_->clear();
    QTreeWidgetItem* keep = nullptr;
    const std::optional<RunningKeeper> keeper = platform_.runningKeeper();
    for (const display::OutputStatus& s : statuses_) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(kOutputColumn, q(display::outputAndMonitor(s.output)));
        item->setText(kEntriesColumn, QString::number(s.output.rampSize));
        item->setText(kVerdictColumn, q(s.verdictText));
        // A keeper keeps each output that has a profile to keep. Where a
        // ramp lasts only while its holder runs, the holder is what counts.
        const display::RampHolder holder = s.output.holder;
        // An output the keeper backed off from is not kept, whatever its lock
        // says: its report tells.
        const display::AppliedNightLight* applied = nightReport_ ? nightReport_->find(s.output.name) : nullptr;
        if (holder != display::RampHolder::Unsaid && !(holder == display::RampHolder::Rampolo && keeper))
            item->setText(kKeptColumn, QString::fromLatin1(display::rampHolderText(holder)));
        else if (applied && applied->leftAlone)
            item->setText(kKeptColumn, QString::fromLatin1(texts::kLeftToAnotherProgram));
        else if (!s.output.switchedOff)
            item->setText(kKeptColumn, keeper && !s.profile ? QString::fromLatin1(texts::kNothingToKeep) : keptText(keeper));
        if (s.profile) {
            const ProfileName name = assignedName(s);
            item->setText(kProfileColumn, name.text);
            item->setToolTip(kProfileColumn, name.tooltip);
        } else {
            item->setText(kProfileColumn, QString::fromLatin1(texts::kNoProfile));
        }
        item->setText(kSourceColumn, s.profile ? q(s.profile->source) +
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

VideoCardWindow::ColumnWants VideoCardWindow::columnWants() const
{
    // Each cell as wide as the list's own delegate draws it on one line.
    const auto* delegate = static_cast<const ListDelegate*>(list_->itemDelegate());
    QStyleOptionViewItem option;
    option.initFrom(list_);
    option.widget = list_;
    option.font = list_->font();
    const QFontMetrics metrics = list_->fontMetrics();
    const int widest = kWidestColumnChars * metrics.averageCharWidth();
    ColumnWants wants;
    for (int c = 0; c < list_->columnCount(); ++c) {
        const int heading = list_->header()->sectionSizeHint(c);
        int natural = heading, least = heading;
        for (int row = 0; row < list_->topLevelItemCount(); ++row) {
            const QModelIndex index = list_->model()->index(row, c);
            const int width = delegate->naturalSize(option, index).width();
            natural = std::max(natural, width);
            if (c == kEntriesColumn)
                least = std::max(least, width);
            // A wrapping column is never narrower than its longest word,
            // which a line cannot break.
            if (wraps(c)) {
                const QString text = index.data().toString();
                const int margins = width - metrics.horizontalAdvance(text);
                for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    least = std::max(least, metrics.horizontalAdvance(word) + margins);
            }
        }
        wants.wanted.push_back(natural);
        wants.least.push_back(std::min(least, natural));
        wants.window += wraps(c) ? natural : std::min(natural, std::max(widest, heading));
    }
    return wants;
}

int VideoCardWindow::layoutColumns(int room)
{
    const ColumnWants wants = columnWants();
    const std::vector<int> widths = shareInOrder(wants.wanted, wants.least, kWidthFirst, room);
    // The last column stretches to the list's edge.
    for (int c = 0; c + 1 < list_->columnCount(); ++c)
        list_->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    // Rows as tall as their wrapped texts are at these widths.
    list_->doItemsLayout();
    return wants.window;
}

void VideoCardWindow::fitColumns()
{
    if (columnsFitted_)
        return;
    // Until there are rows the headings alone are fitted; the first reading
    // with outputs fits them once and for all, and later readings keep the
    // widths: a list that changes widths at every reading jumps under the
    // reader's eyes. A verdict longer then wraps.
    columnsFitted_ = list_->topLevelItemCount() > 0;
    // Every column, "Found in" included, within the screen: worked out from
    // the parts rather than the viewport, which has no size before the
    // window is shown.
    const QMargins around = layout() ? layout()->contentsMargins() : QMargins();
    const int chrome = around.left() + around.right() + 2 * list_->frameWidth() +
                       list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    const int room = screen() ? screen()->availableGeometry().width() - chrome : std::numeric_limits<int>::max();
    const int wanted = layoutColumns(shownOnce_ ? list_->viewport()->width() : room);
    // Once shown, the window keeps the size it was given or the user chose.
    if (!shownOnce_)
        resize(std::max(width(), std::min(wanted, room) + chrome), height());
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
            // The assigned profile's tooltip names its file in full already;
            // a wrapping column shows its text whole.
            if (c == kProfileColumn || wraps(c))
                continue;
            const bool cut = static_cast<const ListDelegate*>(list_->itemDelegate())
                                 ->naturalSize(option, list_->model()->index(row, c))
                                 .width() > list_->columnWidth(c);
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

} // namespace rampolo
