// The Video Card window's list: a row per output, its columns fitted to
// their texts once, and the row selected.
#include "video_card_window.h"

#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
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

// The column of the assigned profile, whose tooltip is its own.
constexpr int kProfileColumn = 4;

// The widest a column is made for its texts, in average characters; a
// longer text is cut short, whole in its tooltip.
constexpr int kWidestColumnChars = 50;

} // namespace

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

} // namespace rampolo
