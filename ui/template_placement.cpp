#include "template_placement.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include "colour_label.h"

namespace rampolo {

namespace {

// Dialog units from the font's average character width (of the 52 letters,
// rounded as Windows does) and its height.
DialogUnits unitsOf(const QFont& font)
{
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, fm.height()};
}

Qt::Alignment alignmentOf(unsigned style)
{
    if (style & AlignCenter)
        return Qt::AlignCenter;
    return Qt::AlignLeft | (style & CenterVertically ? Qt::AlignVCenter : Qt::AlignTop);
}

QWidget* makePushButton(const ControlLayout& entry, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(entry.text), parent);
    // Enter presses the focused button only; the dialog has no default one.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QWidget* makeListView(const ControlLayout& entry, QWidget* parent)
{
    auto* view = new QTableView(parent);
    // A list shows no words of its own: its text is what a screen reader calls it.
    view->setAccessibleName(QString::fromLatin1(entry.text));
    view->setSelectionMode(entry.style & SingleSelection ? QAbstractItemView::SingleSelection
                                                         : QAbstractItemView::ExtendedSelection);
    if (entry.style & NoSortHeader) {
        view->setSortingEnabled(false);
        view->horizontalHeader()->setSectionsClickable(false);
        view->horizontalHeader()->setSortIndicatorShown(false);
    }
    if (!(entry.style & Border))
        view->setFrameShape(QFrame::NoFrame);
    return view;
}

QWidget* makeStaticText(const ControlLayout& entry, QWidget* parent)
{
    // A sunken static text is a field the dialog fills in colours of its
    // own; a flat one is a caption in the dialog's font.
    QLabel* label = entry.style & SunkenEdge ? new ColourLabel(parent) : new QLabel(parent);
    label->setText(QString::fromLatin1(entry.text));
    label->setAlignment(alignmentOf(entry.style));
    if (entry.style & SunkenEdge) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
    }
    // The path line alone takes the mouse, for its tooltip.
    if (entry.control != Control::PathLabel)
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QWidget* makeGroupBox(const ControlLayout& entry, QWidget* parent)
{
    auto* group = new QGroupBox(QString::fromLatin1(entry.text), parent);
    group->setFocusPolicy(Qt::NoFocus);
    // Behind the controls drawn over its frame.
    group->lower();
    return group;
}

QWidget* makeControl(const ControlLayout& entry, QWidget* parent)
{
    switch (entry.kind) {
    case ControlKind::PushButton:
        return makePushButton(entry, parent);
    case ControlKind::ListView:
        return makeListView(entry, parent);
    case ControlKind::StaticText:
        return makeStaticText(entry, parent);
    case ControlKind::GroupBox:
        return makeGroupBox(entry, parent);
    }
    return nullptr;
}

} // namespace

QFont templateFont(const DialogLayout& layout)
{
    const QString family = QString::fromLatin1(layout.fontFamily);
    QFont font =
        QFontDatabase::hasFamily(family) ? QFont(family) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(layout.fontPoints);
    font.setWeight(QFont::Normal);
    return font;
}

TemplatePlacement::TemplatePlacement(QWidget& dialog, const DialogLayout& layout,
                                     std::span<const ControlLayout> controls)
    : dialog_(dialog), layout_(layout)
{
    dialog.setWindowTitle(QString::fromLatin1(layout.caption));
    dialog.setFont(templateFont(layout));
    units_ = unitsOf(dialog.font());
    // The template's size to start with; the dialog can grow, and shrink
    // to the template's least.
    dialog.setMinimumSize(leastSize());
    dialog.resize(templateSize());

    QWidget* previousTabStop = nullptr;
    Placed group{nullptr, nullptr, nullptr};
    for (const ControlLayout& entry : controls) {
        const bool inGroup = (entry.style & InGroup) && group.widget;
        QWidget* parent = inGroup ? group.widget : &dialog;
        QWidget* widget = makeControl(entry, parent);
        widget->setObjectName(QLatin1String(controlName(entry.control)));
        if (entry.style & TabStop) {
            widget->setFocusPolicy(Qt::StrongFocus);
            if (previousTabStop)
                QWidget::setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        } else if (widget->focusPolicy() & Qt::TabFocus) {
            // Tab passes it by; a click may still give it the focus.
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        placed_.push_back({widget, &entry, inGroup ? group.entry : nullptr});
        if (entry.kind == ControlKind::GroupBox)
            group = placed_.back();
    }
}

QSize TemplatePlacement::templateSize() const { return {units_.x(layout_.width), units_.y(layout_.height)}; }

QSize TemplatePlacement::leastSize() const { return {units_.x(layout_.leastWidth), units_.y(layout_.leastHeight)}; }

QRect TemplatePlacement::templateRect(const ControlLayout& entry) const
{
    return {units_.x(entry.x), units_.y(entry.y), units_.x(entry.width), units_.y(entry.height)};
}

void TemplatePlacement::place() const
{
    // Less than nothing when the dialog is smaller than the template.
    const QSize grown = dialog_.size() - templateSize();
    for (const Placed& p : placed_) {
        QRect r = templateRect(*p.entry);
        // In a group: the template's place, from the group's corner.
        if (p.group)
            r.translate(-units_.x(p.group->x), -units_.y(p.group->y));
        const unsigned anchors = p.entry->anchors;
        if (anchors & FollowRight)
            r.translate(grown.width(), 0);
        if (anchors & FollowBottom)
            r.translate(0, grown.height());
        if (anchors & GrowWide)
            r.setWidth(r.width() + grown.width());
        if (anchors & GrowTall)
            r.setHeight(r.height() + grown.height());
        p.widget->setGeometry(r);
    }
}

} // namespace rampolo
