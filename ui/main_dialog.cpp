// The main dialog built on its template's controls: their names for screen
// readers, the table's behaviour, their signals, colours and fonts, the help
// file's check, and the keys it takes. Its other jobs each have a file named
// after them (main_dialog.h).
#include "main_dialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QTableView>

#include "channel_colours.h"
#include "colour_label.h"
#include "help_file.h"
#include "platform.h"
#include "table_model.h"
#include "ui_texts.h"

namespace rampolo {

MainDialog::MainDialog(Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), platform_(platform),
      placement_(*this, kMainDialog, kMainDialogControls)
{
    setObjectName(QStringLiteral("mainDialog"));
    setAcceptDrops(true);
    setWindowIcon(QApplication::windowIcon());
    model_ = new VcgtTableModel(table_, this);
    setUpControls();
    connectControls();
    checkHelpFile();
    styleControls();
    fitColumns();
    profileFolder_ = platform_.profileFolder();
    selectButton_->setFocus(Qt::OtherFocusReason);
}

MainDialog::~MainDialog() = default;

template <typename T>
T* MainDialog::control(Control which) const
{
    return findChild<T*>(QLatin1String(controlName(which)));
}

void MainDialog::setUpControls()
{
    // What a screen reader says of the controls that show no words of their
    // own: the path line is named by the caption above it, each read-out by
    // what it measures.
    auto* caption = control<QLabel>(Control::PathCaption);
    caption->setBuddy(control<QWidget>(Control::PathLabel));
    control<QWidget>(Control::PathLabel)->setAccessibleName(caption->text());
    for (const Channel c : kChannels)
        control<QWidget>(readoutControl(c))->setAccessibleName(QString::fromLatin1(texts::kReadoutNames[c]));

    view_ = control<QTableView>(Control::TableView);
    selectButton_ = control<QPushButton>(Control::SelectProfile);
    exportButton_ = control<QPushButton>(Control::Export);
    helpButton_ = control<QPushButton>(Control::Help);
    curvesButton_ = control<QPushButton>(Control::Curves);
    videoCardButton_ = control<QPushButton>(Control::VideoCard);
    closeButton_ = control<QPushButton>(Control::Close);
    pathLabel_ = control<ColourLabel>(Control::PathLabel);
    for (const Channel c : kChannels)
        readouts_[c] = control<ColourLabel>(readoutControl(c));

    // A report list: whole rows, read only, no grid, one line per row.
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setShowGrid(false);
    // One stop for Tab: inside the table the arrow keys move, and Tab goes
    // on to the buttons.
    view_->setTabKeyNavigation(false);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->horizontalHeader()->setStretchLastSection(false);
}

void MainDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placement_.place();
}

void MainDialog::connectControls()
{
    connect(selectButton_, &QPushButton::clicked, this, &MainDialog::onSelectProfile);
    connect(exportButton_, &QPushButton::clicked, this, &MainDialog::onExport);
    connect(helpButton_, &QPushButton::clicked, this, &MainDialog::onHelp);
    connect(curvesButton_, &QPushButton::clicked, this, &MainDialog::onCurves);
    connect(videoCardButton_, &QPushButton::clicked, this, &MainDialog::onVideoCard);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &MainDialog::onHelp);
}

void MainDialog::checkHelpFile()
{
    const HelpFile help = findHelpFile(platform_);
    helpPath_ = help.path;
    helpAvailable_ = help.available;
    if (!helpAvailable_) {
        // Shown before the dialog is on screen, so it has no owner.
        platform_.message(nullptr, MessageKind::Warning, helpWarningText(helpPath_),
                          QString::fromLatin1(texts::kHelpWarningCaption));
        helpButton_->setEnabled(false);
    }
}

void MainDialog::styleControls()
{
    metrics_ = LayoutMetrics::forDpi(logicalDpiX());
    pathLabel_->setBackgroundColor(kPathBackground);
    pathLabel_->setFontSize(metrics_.pathFont);
    pathLabel_->setTextColor(kPathText);
    for (const Channel c : kChannels) {
        readouts_[c]->setFontSize(metrics_.readoutFont);
        readouts_[c]->setTextColor(kReadoutColours[c]);
        readouts_[c]->setBackgroundColor(kReadoutBackground);
        readouts_[c]->showText(QString::fromStdString(table_.midpointText(c)));
    }
}

void MainDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // A focused push button takes Enter; elsewhere Enter is the OK
            // command, which ends the dialog.
            if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
                button->click();
            else
                accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

} // namespace rampolo
