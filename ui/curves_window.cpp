/*
 * Shows a profile's curves, gammas and differences in tabs and lays a second calibration over
 * them, read from a file or from an output's ramp. Whatever the source, a new comparison goes
 * through setOverlay, which stores it, hands it to the three plots and rebuilds the words above
 * the difference plot. comparedOutput_ tells the two sources apart: it is empty for a file or no
 * comparison, and names the output while its ramp is followed. A followed output is refreshed
 * either by followOutputs or by a timer that runs rereadOutput; both end in followOutput, which
 * updates the overlay or ends the comparison with a note.
 */
#include "curves_window.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "cal_file.h"
#include "card_answers.h"
#include "comparison.h"
#include "difference_figures.h"
#include "file_paths.h"
#include "messages.h"
#include "mnemonic.h"
#include "platform.h"
#include "output_access.h"
#include "output_status.h"
#include "profile_name.h"
#include "ui_texts.h"
#include "video_card_night_light.h"

namespace rampolo {

// The table and the platform are kept by reference, here and in the plots for the table, so both
// must outlive the window. A load changes the table in place and showProfile then announces it.
CurvesWindow::CurvesWindow(const VcgtTable& table, Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window), platform_(platform), table_(table)
{
    setObjectName(QStringLiteral("curvesWindow"));
    setWindowTitle(QString::fromLatin1(texts::kCurvesWindowTitle));
    tabs_ = new QTabWidget(this);
    values_ = new CurvePlot(CurvePlot::Kind::Values, table, tabs_);
    gammas_ = new CurvePlot(CurvePlot::Kind::Gammas, table, tabs_);
    tabs_->addTab(values_, QString::fromLatin1(texts::kCurvesTab));
    tabs_->addTab(gammas_, QString::fromLatin1(texts::kGammaTab));
    auto* differencePage = new QWidget(tabs_);
    heading_ = new QLabel(differencePage);
    heading_->setObjectName(QStringLiteral("comparisonHeading"));
    heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    figures_ = new QLabel(differencePage);
    figures_->setObjectName(QStringLiteral("comparisonFigures"));
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Padded into columns, which line up in a fixed-pitch font only.
    figures_->setFont(figuresFont());
    difference_ = new CurvePlot(CurvePlot::Kind::Difference, table, differencePage);
    auto* differenceLayout = new QVBoxLayout(differencePage);
    differenceLayout->addWidget(heading_);
    differenceLayout->addWidget(figures_);
    differenceLayout->addWidget(difference_, 1);
    // The third tab, so index 2: compareWithFile and compareWithOutput select it by that number,
    // and a tab inserted before it would break them.
    tabs_->addTab(differencePage, QString::fromLatin1(texts::kDifferenceTab));
    compare_ = new QPushButton(withMnemonic(texts::kCompareWithButton, texts::kCompareWithKey), this);
    compare_->setObjectName(QStringLiteral("compareWith"));
    // Nothing can be compared or saved until showProfile enables the buttons after a load.
    compare_->setEnabled(false);
    auto* menu = new QMenu(compare_);
    menu->setObjectName(QStringLiteral("compareWithMenu"));
    compare_->setMenu(menu);
    // Filled anew at each opening, so the outputs offered are those connected at that moment.
    connect(menu, &QMenu::aboutToShow, this, &CurvesWindow::fillCompareMenu);
    save_ = new QPushButton(withMnemonic(texts::kSaveImageButton, texts::kSaveImageKey), this);
    save_->setObjectName(QStringLiteral("saveImage"));
    save_->setEnabled(false);
    connect(save_, &QPushButton::clicked, this, &CurvesWindow::saveImage);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("comparisonNote"));
    note_->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(compare_);
    buttons->addWidget(note_, 1);
    buttons->addWidget(save_);
    auto* close = new QPushButton(withMnemonic(texts::kCloseButton, texts::kCloseKey), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
    resize(720, 560);

    // Only created here; updateRereadTimer alone starts and stops it.
    rereadTimer_ = new QTimer(this);
    rereadTimer_->setInterval(2000);
    connect(rereadTimer_, &QTimer::timeout, this, &CurvesWindow::rereadOutput);
}

// Defined here because the header only declares display::VideoCard, and the unique_ptr to it needs
// the complete type to delete it.
CurvesWindow::~CurvesWindow() = default;

void CurvesWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

void CurvesWindow::showEvent(QShowEvent* event)
{
    // Qt has already changed isVisible() when it delivers a show or hide event, so
    // updateRereadTimer can rely on it in both handlers.
    QWidget::showEvent(event);
    updateRereadTimer();
}

void CurvesWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateRereadTimer();
}

// To be called after any change to the three conditions it tests: visibility, the compared output,
// and whether the Video Card window does the reading.
void CurvesWindow::updateRereadTimer()
{
    const bool needed = isVisible() && !comparedOutput_.isEmpty() && !videoCardFollowing_;
    // start() on a running timer begins its interval again, so calls arriving more often than
    // every 2 s would keep it from ever firing.
    if (needed && !rereadTimer_->isActive())
        rereadTimer_->start();
    else if (!needed)
        rereadTimer_->stop();
}

void CurvesWindow::setVideoCardFollowing(bool following)
{
    videoCardFollowing_ = following;
    updateRereadTimer();
}

void CurvesWindow::showOutputRamp(const QString& output, const std::optional<VcgtTable>& table)
{
    // A comparison without an output name is one with a file.
    if (comparison_ && comparedOutput_.isEmpty())
        return;
    compareOutputRamp(output, table);
}

void CurvesWindow::removeComparison() { compareOutputRamp({}, std::nullopt); }

void CurvesWindow::compareOutputRamp(const QString& output, const std::optional<VcgtTable>& table)
{
    // Named first: the figures ask what the keeper's night light does to it.
    comparedOutput_ = table ? output : QString();
    // setOverlay leaves the output's name, the tooltip and the timer alone, so they are settled
    // around it. The tooltip is emptied because it belongs to a compared file.
    setOverlay(output, table);
    setComparisonTooltip(QString());
    updateRereadTimer();
}

void CurvesWindow::noAnswer(const std::string& reason)
{
    // Only the note changes: the overlay, the output's name and the timer stay, so the next tick
    // tries again. Both texts go into one arg() call, so a "%1" inside the reason is not taken for
    // a placeholder.
    note_->setText(QString::fromLatin1(texts::kComparedOutputNoAnswer)
                       .arg(comparedOutput_, QString::fromStdString(reason)));
}

QString CurvesWindow::comparisonNote() const { return note_->text(); }

void CurvesWindow::endOutputComparison(const QString& note)
{
    // In this order, since removing the comparison clears the note through setOverlay.
    removeComparison();
    note_->setText(note);
}

// The checks run from the listing to the ramp: a switched-off output may come with an empty ramp,
// and must be reported as off, not as unreadable. The plots and figures are redone only when the
// ramp differs from the one shown, so an unchanged output costs no repaint on each reading.
void CurvesWindow::followOutput(const display::Output* output, const VideoRamp& ramp, const std::string& reason)
{
    const QString name = comparedOutput_;
    if (!output)
        endOutputComparison(QString::fromLatin1(texts::kComparedOutputGone).arg(name));
    else if (output->switchedOff)
        endOutputComparison(QString::fromLatin1(texts::kComparedOutputOff).arg(name));
    else if (!ramp.valid())
        endOutputComparison(
            QString::fromLatin1(texts::kComparedOutputUnreadable).arg(name, QString::fromStdString(reason)));
    else if (const VcgtTable table = tableFromRamp(ramp); !comparison_ || !(table == *comparison_))
        setOverlay(name, table);
    else
        note_->clear(); // answered again after a silence
}

// Needs the complete listing: a compared output missing from it counts as disconnected, and its
// comparison ends.
void CurvesWindow::followOutputs(const std::vector<display::OutputStatus>& statuses)
{
    if (comparedOutput_.isEmpty())
        return;
    for (const display::OutputStatus& s : statuses)
        if (QString::fromStdString(s.output.name) == comparedOutput_) {
            followOutput(&s.output, s.ramp, s.comparison.reason);
            // followOutput may have emptied comparedOutput_, so the search must not go on.
            return;
        }
    followOutput(nullptr, {}, {});
}

void CurvesWindow::rereadOutput()
{
    if (comparedOutput_.isEmpty())
        return;
    QString opened;
    // The connection is kept from one reading to the next and opened only when none is held.
    if (!card_)
        card_ = platform_.openVideoCard(opened);
    std::vector<display::Output> outputs;
    std::string why;
    if (!card_ || !card_->outputs(outputs, why)) {
        // The session's display server stalls (a stopped or busy server), or
        // cannot be reached for now: nothing is known of the output, which
        // stays compared with until a listing without it. The card is opened
        // again next time, as a connection that timed out is spent.
        card_.reset();
        // A reason from opening the card comes before one from listing its outputs.
        noAnswer(opened.isEmpty() ? why : opened.toStdString());
        return;
    }
    for (const display::Output& o : outputs)
        if (QString::fromStdString(o.name) == comparedOutput_) {
            VideoRamp ramp;
            // A failed read has two meanings. If the card no longer answers at all, the connection
            // is dropped and the comparison stays as last read; if it does answer, this output
            // itself cannot be read and the comparison ends. A switched-off output is not read, as
            // followOutput ends its comparison anyway.
            if (!o.switchedOff && !display::readOutputRamp(*card_, o, ramp, why)) {
                std::string silence;
                if (!cardAnswers(*card_, silence)) {
                    card_.reset();
                    noAnswer(why);
                    return;
                }
                // Emptied, so that nothing a failed read left behind passes for the output's ramp.
                ramp = {};
            }
            followOutput(&o, ramp, why);
            return;
        }
    followOutput(nullptr, {}, {});
}

// Keeps the stored comparison, the plots and the figures in step. Callers set comparedOutput_
// beforehand, because updateFigures uses it to choose the wording.
void CurvesWindow::setOverlay(const QString& label, const std::optional<VcgtTable>& table)
{
    comparison_ = table;
    comparisonLabel_ = label;
    note_->clear();
    values_->setOverlay(label, table);
    gammas_->setOverlay(label, table);
    difference_->setOverlay(label, table);
    updateFigures();
}

QString CurvesWindow::comparisonText() const
{
    return figures_->text().isEmpty() ? heading_->text() : heading_->text() + QLatin1Char('\n') + figures_->text();
}

void CurvesWindow::setComparisonTooltip(const QString& tooltip)
{
    heading_->setToolTip(tooltip);
    figures_->setToolTip(tooltip);
}

// Runs after a change on either side: a new comparison through setOverlay, or a new profile
// through showProfile, which leaves an existing comparison in place.
void CurvesWindow::updateFigures()
{
    if (!comparison_) {
        heading_->setText(QString());
        figures_->setText(QString());
        return;
    }
    // Given as many entries as the table has, so that the ramp is compared with the calibration
    // entry for entry.
    const VideoRamp ramp = rampFromTable(*comparison_, VcgtTable::kEntries);
    const Comparison c = compareWithCalibration(ramp, table_);
    // An output's ramp may be the calibration warmed by the keeper's night
    // light: said so, with how far the warmth takes it from the calibration.
    const int kelvin = comparedOutput_.isEmpty()
                           ? kNoNightLight
                           : display::shownKelvin(platform_.keeperNightLight(), comparedOutput_.toStdString());
    // The night light decides the wording only. The largest difference still comes from the plain
    // comparison above, so it includes the warmth.
    const bool warmed = compareWithNightLight(ramp, table_, kelvin).verdict == Verdict::WithNightLight;
    const QString largest = QString::fromStdString(largestDifferenceText(c));
    QString text = warmed ? QString::fromLatin1(texts::kComparisonNightLight)
                                .arg(comparisonLabel_, QString::number(kelvin), largest)
                          : QString::fromLatin1(texts::kComparisonHeading)
                                .arg(comparisonLabel_, QLatin1String(differenceWord(c.verdict)), largest);
    heading_->setText(text);
    // Signed, as the plot below draws them: the core's figures give sizes.
    figures_->setText(differenceFigures(table_, *comparison_));
}

void CurvesWindow::fillCompareMenu()
{
    QMenu* menu = compare_->menu();
    menu->clear();
    // Added before the card is opened, so a file can be chosen even when no output can be listed.
    menu->addAction(QString::fromLatin1(texts::kCompareWithFile), this, &CurvesWindow::compareWithFile);
    QString reason;
    std::unique_ptr<display::VideoCard> card = platform_.openVideoCard(reason);
    std::vector<display::Output> outputs;
    std::string why;
    if (!card || !card->outputs(outputs, why)) {
        // The reason takes the outputs' place as an entry that cannot be chosen.
        QAction* none = menu->addAction(reason.isEmpty() ? QString::fromStdString(why) : reason);
        none->setEnabled(false);
        return;
    }
    for (const display::Output& o : outputs) {
        if (o.switchedOff)
            continue;
        const QString name = QString::fromStdString(o.name);
        // The name is captured by value, as the action is triggered after the loop and its listing
        // are gone.
        menu->addAction(QString::fromLatin1(texts::kCompareWithOutput).arg(name), this,
                        [this, name] { compareWithOutput(name); });
    }
    if (comparison_) {
        menu->addSeparator();
        menu->addAction(QString::fromLatin1(texts::kCompareNone), this, &CurvesWindow::removeComparison);
    }
}

void CurvesWindow::compareWithFile()
{
    const OpenFileRequest request = calibrationFileRequest(texts::kCompareWithTitle, platform_.profileFolder());
    const std::optional<QString> chosen = platform_.openFile(this, request);
    if (!chosen)
        return;
    // Loaded into a local table, so a file that fails to load leaves the present comparison
    // untouched, as cancelling does.
    VcgtTable table;
    LoadDetails details;
    const LoadResult result = loadAny(fsPath(*chosen), table, &details);
    if (!result) {
        const std::string_view text = loadFailureText(result.outcome);
        platform_.message(this, MessageKind::Error, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                          QString::fromLatin1(texts::kCompareCaption), QString::fromStdString(result.reason));
        return;
    }
    // Forgets a followed output and stops the timer first; otherwise the next reading would
    // replace the file's curves with that output's ramp. The tooltip is set after this, since the
    // removal empties it.
    removeComparison();
    const ProfileName name = profileName(*chosen, QString::fromStdString(details.description));
    setOverlay(name.text, table);
    setComparisonTooltip(name.tooltip);
    tabs_->setCurrentIndex(2);
}

void CurvesWindow::compareWithOutput(const QString& output)
{
    QString reason;
    std::unique_ptr<display::VideoCard> card = platform_.openVideoCard(reason);
    std::vector<display::Output> outputs;
    std::string why;
    VideoRamp ramp;
    display::Output found;
    // Each step runs only if the one before succeeded, so why holds the reason of the step that
    // failed, and the ramp is used only after a complete read.
    const bool read = card && card->outputs(outputs, why) &&
                      display::findOutput(outputs, output.toStdString(), found, why) &&
                      display::readOutputRamp(*card, found, ramp, why);
    if (!read) {
        platform_.message(this, MessageKind::Error,
                          QString::fromUtf8(kNoVideoCardText.data(), static_cast<qsizetype>(kNoVideoCardText.size())),
                          QString::fromLatin1(texts::kCompareCaption),
                          reason.isEmpty() ? QString::fromStdString(why) : reason);
        return;
    }
    // From here the output is followed: the name is stored and the timer starts if the window is
    // visible and reads for itself.
    compareOutputRamp(output, tableFromRamp(ramp));
    tabs_->setCurrentIndex(2);
}

void CurvesWindow::showProfile(const QString& title)
{
    setWindowTitle(
        QString::fromLatin1(texts::kCurvesWindowTitleOf).arg(QLatin1String(texts::kCurvesWindowTitle), title));
    // Kept for saveImage, which builds the suggested file name from it.
    setProperty("profileTitle", title);
    values_->setLoaded(true);
    gammas_->setLoaded(true);
    difference_->setLoaded(true);
    save_->setEnabled(true);
    compare_->setEnabled(true);
    updateFigures();
}

void CurvesWindow::saveImage()
{
    const QString title = property("profileTitle").toString();
    SaveFileRequest request;
    request.title = QString::fromLatin1(texts::kSaveImageTitle);
    request.filters = {QString::fromLatin1(texts::kPngFilter)};
    request.initialFolder = platform_.documentsFolder();
    request.initialName = QString::fromLatin1(texts::kCurvesImageName).arg(title);
    request.defaultExtension = QStringLiteral("png");
    const std::optional<ChosenFile> chosen = platform_.saveFile(this, request);
    if (!chosen)
        return;
    QWidget* page = tabs_->currentWidget();
    // The first two pages are the plots themselves. The third is the page around its plot, so the
    // heading and figures are in the picture too.
    QWidget* plot = page == values_ || page == gammas_ ? page : difference_->parentWidget();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory first, so the file is written in one call with the whole image, and file
    // errors come back through the one result below.
    plot->grab().toImage().save(&buffer, "PNG");
    const WriteResult result =
        writeFileDurably(fsPath(chosen->path),
                         std::string_view(png.constData(), static_cast<std::size_t>(png.size())), *fileOps_);
    if (!result)
        platform_.message(this, MessageKind::Error,
                          QString::fromStdString(writeFailureText(result.error, kImageSubject)),
                          QString::fromLatin1(texts::kExportCaption), QString::fromStdString(result.reason));
}

} // namespace rampolo
