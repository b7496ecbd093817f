#include "main_dialog.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <filesystem>

#include "cal_file.h"
#include "channel_colours.h"
#include "colour_label.h"
#include "column_widths.h"
#include "csv_export.h"
#include "curves_window.h"
#include "export_folder.h"
#include "file_paths.h"
#include "help_file.h"
#include "messages.h"
#include "path_tooltip.h"
#include "platform.h"
#include "table_model.h"
#include "ui_texts.h"
#include "video_card_window.h"

namespace rampolo {

namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The box's caption for a failed load.
const char* loadFailureCaption(LoadOutcome outcome)
{
    if (outcome == LoadOutcome::CalibrationFailed)
        return texts::kCalibrationErrorCaption;
    return outcome == LoadOutcome::OpenFailed ? texts::kOpenErrorCaption : texts::kTagErrorCaption;
}

// A label's text, also as its accessible description: its accessible name
// says what it is, so a screen reader would not otherwise hear the text.
void showText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setAccessibleDescription(text);
}

} // namespace

bool isProfileFileName(const QString& path)
{
    return path.endsWith(QLatin1String(".icc"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".icm"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".cal"), Qt::CaseInsensitive);
}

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

namespace {

// A heading's width as the header view sizes its section, also before the
// first load, when the view has no columns yet to ask. Like the view, it
// measures the heading in bold, the look of a highlighted section.
int headerWidth(QHeaderView* header, int column)
{
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = column;
    option.orientation = Qt::Horizontal;
    QFont bold = header->font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    option.text = QString::fromLatin1(kTableColumns[column].heading);
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

} // namespace

void MainDialog::fitColumns()
{
    ColumnNeeds needs;
    for (int column = 0; column < kColumnCount; ++column) {
        needs.headerWidths[column] = headerWidth(view_->horizontalHeader(), column);
        const ColumnKind kind = kTableColumns[column].kind;
        needs.leastWidths[column] = kind == ColumnKind::Index   ? metrics_.indexColumn
                                    : kind == ColumnKind::Gamma ? metrics_.gammaColumn
                                                                : metrics_.valueColumn;
    }
    // The item delegate keeps this much free on each side of a cell's text.
    needs.cellMargins = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1);
    columnWidths_ = fittedColumnWidths(table_, view_->fontMetrics(), needs);
    if (model_->columnCount() > 0)
        for (int column = 0; column < kColumnCount; ++column)
            view_->setColumnWidth(column, columnWidths_[column]);

    // All ten columns, the vertical scroll bar and the frame, without a
    // horizontal scroll bar: the size the dialog asks for grows by whatever
    // the template's table lacks. It may be made smaller, down to the
    // template's least, and the table scrolls.
    int tableWidth = 2 * view_->frameWidth() + view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
    for (const int w : columnWidths_)
        tableWidth += w;
    const int extra = std::max(0, tableWidth - placement_.templateRect(layoutOf(Control::TableView)).width());
    const QSize wanted = placement_.templateSize() + QSize(extra, 0);
    // Grown to show wider columns, once each time they widen, so that a
    // size chosen by hand stays from one profile to the next.
    if (wanted != wantedSize_) {
        const QSize fitting = wanted.boundedTo(roomOnScreen()).expandedTo(minimumSize());
        resize(wantedSize_.isEmpty() ? fitting : size().expandedTo(fitting));
        wantedSize_ = wanted;
        updateGeometry();
    }
    placement_.place();
}

QSize MainDialog::roomOnScreen() const
{
    const QScreen* on = screen();
    if (!on)
        return wantedSize_;
    // The window manager's frame is not known before the dialog is shown:
    // a title bar's height is kept free, and a frame's width on each side.
    const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return on->availableGeometry().size() - QSize(2 * frame, titleBar + 2 * frame);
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
        showText(readouts_[c], QString::fromStdString(table_.midpointText(c)));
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

void MainDialog::onSelectProfile()
{
    OpenFileRequest request;
    request.title = QString::fromLatin1(texts::kSelectProfileTitle);
    // Profiles first, as they always were; Argyll's calibration files second.
    request.filter = QString::fromLatin1(texts::kProfileFilter) + QStringLiteral(";;") +
                     QString::fromLatin1(texts::kCalibrationOpenFilter);
    request.initialFolder = profileFolder_;
    request.fileMustExist = true;
    const std::optional<QString> chosen = platform_.openFile(this, request);
    if (!chosen) {
        profilePath_.clear();
        showText(pathLabel_, profilePath_);
        pathLabel_->setToolTip(QString());
        platform_.message(this, MessageKind::Error, QString::fromLatin1(texts::kNoFileText),
                          QString::fromLatin1(texts::kNoFileCaption));
        return;
    }
    loadProfile(*chosen);
}

bool MainDialog::loadProfile(const QString& path)
{
    // Shown as the system writes paths: C:\Color\x.icc on Windows.
    profilePath_ = QDir::toNativeSeparators(path);
    profileTitle_ = QFileInfo(path).completeBaseName();
    showText(pathLabel_, profilePath_);
    // The full path, which a long line cuts short, and once the file is read
    // what it holds.
    pathLabel_->setToolTip(profilePath_);

    LoadDetails details;
    const LoadResult result = loadAny(fsPath(profilePath_), table_, &details);
    if (!result) {
        platform_.message(this, MessageKind::Error, fromUtf8(loadFailureText(result.outcome)),
                          QString::fromLatin1(loadFailureCaption(result.outcome)), fromUtf8(result.reason));
        return false;
    }
    details_ = std::move(details);
    pathLabel_->setToolTip(pathTooltip(profilePath_, details_));
    shownTitle_ = profileTitle_;
    lastProfile_ = ProfileOnShow{profileTitle_, table_, profilePath_};
    showTable();
    if (curves_)
        curves_->showProfile(shownTitle_);
    emit profileLoaded();
    return true;
}

void MainDialog::showTable()
{
    model_->refresh();
    fitColumns();
    for (const Channel c : kChannels)
        showText(readouts_[c], QString::fromStdString(table_.midpointText(c)));
}

void MainDialog::onExport()
{
    documentsFolder_ = platform_.documentsFolder();
    SaveFileRequest request;
    request.title = QString::fromLatin1(texts::kExportTitle);
    // The documented UTF-16 file first; the same text as UTF-8 for
    // spreadsheets, which read UTF-16 without a byte-order mark as garbage.
    request.filters = {QString::fromLatin1(texts::kCsvFilter), QString::fromLatin1(texts::kCsvUtf8Filter),
                       QString::fromLatin1(texts::kCalibrationSaveFilter)};
    request.extensions = {QStringLiteral("csv"), QStringLiteral("csv"), QStringLiteral("cal")};
    request.initialFolder = documentsFolder_;
    // Named after the profile whose values are on show, which after a failed
    // load is not the file last chosen.
    request.initialName = QString::fromStdString(suggestedExportName(shownTitle_.toStdString()));
    request.defaultExtension = QStringLiteral("csv");
    request.promptOverwrite = true;
    const std::optional<ChosenFile> chosen = platform_.saveFile(this, request);
    if (!chosen)
        return;
    const QString folderToOpen = exportFolder(chosen->path, documentsFolder_);
    const ExportEncoding encoding = chosen->filter == 1 ? ExportEncoding::Utf8 : ExportEncoding::Utf16le;
    const WriteResult result =
        chosen->filter == 2 ? writeCalibrationFile(fsPath(chosen->path), table_, shownTitle_.toStdString(), *fileOps_)
                            : writeExport(fsPath(chosen->path), table_, encoding, *fileOps_);
    if (!result) {
        platform_.message(this, MessageKind::Error, fromUtf8(writeFailureText(result.error)),
                          QString::fromLatin1(texts::kExportCaption), fromUtf8(result.reason));
        return;
    }
    platform_.message(this, MessageKind::Information, QString::fromLatin1(texts::kExportedText),
                      QString::fromLatin1(texts::kExportCaption));
    platform_.openFolder(folderToOpen);
}

void MainDialog::showVideoCardRamp(const QString& output, const VideoRamp& ramp)
{
    table_ = tableFromRamp(ramp);
    const QString line = QString::fromLatin1(texts::kVideoCardPath).arg(output).arg(ramp.size());
    showText(pathLabel_, line);
    pathLabel_->setToolTip(line);
    // Export Data and the curves window name the output.
    shownTitle_ = output;
    showTable();
    if (curves_)
        curves_->showProfile(shownTitle_);
    emit profileLoaded();
}

void MainDialog::onVideoCard()
{
    if (!videoCard_) {
        videoCard_ = new VideoCardWindow(
            platform_, [this] { return lastProfile_; }, this);
        videoCard_->setWindowIcon(windowIcon());
        connect(videoCard_, &VideoCardWindow::showRamp, this, &MainDialog::showVideoCardRamp);
        connect(this, &MainDialog::profileLoaded, videoCard_, &VideoCardWindow::profileOnShowChanged);
        connect(videoCard_, &VideoCardWindow::selectedRampChanged, this,
                [this](const QString& output, const std::optional<VcgtTable>& table) {
                    if (curves_)
                        curves_->showOutputRamp(output, table);
                });
        connect(videoCard_, &VideoCardWindow::outputsRead, this,
                [this](const std::vector<display::OutputStatus>& statuses) {
                    if (curves_)
                        curves_->followOutputs(statuses);
                });
        connect(videoCard_, &VideoCardWindow::following, this, [this](bool active) {
            if (curves_)
                curves_->setVideoCardFollowing(active);
        });
        // The output selected in the list is the one the curves window
        // shows: the one it compares with already, else the list's first.
        const QString compared = curves_ ? curves_->comparedOutput() : QString();
        if (compared.isEmpty() || !videoCard_->selectOutput(compared))
            videoCard_->announceSelection();
    }
    videoCard_->show();
    videoCard_->raise();
    videoCard_->activateWindow();
}

void MainDialog::onCurves()
{
    if (!curves_) {
        curves_ = new CurvesWindow(table_, platform_, this);
        curves_->setWindowIcon(windowIcon());
        curves_->setVideoCardFollowing(videoCard_ && videoCard_->isVisible());
        // The table may show an earlier profile than the one last chosen.
        if (model_->columnCount() > 0)
            curves_->showProfile(shownTitle_);
        if (videoCard_ && videoCard_->isVisible())
            videoCard_->announceSelection();
    }
    curves_->show();
    curves_->raise();
    curves_->activateWindow();
}

namespace {

// The one profile file a drag carries, or an empty string.
QString droppedProfile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().constFirst();
    if (!url.isLocalFile() || !isProfileFileName(url.toLocalFile()))
        return {};
    return url.toLocalFile();
}

} // namespace

void MainDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppedProfile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainDialog::dragMoveEvent(QDragMoveEvent* event)
{
    if (droppedProfile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainDialog::dropEvent(QDropEvent* event)
{
    const QString path = droppedProfile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    loadProfile(path);
}

void MainDialog::onHelp()
{
    if (helpAvailable_)
        platform_.showHelp(this, helpPath_);
}

} // namespace rampolo
