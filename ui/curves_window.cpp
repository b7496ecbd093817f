#include "curves_window.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "cal_file.h"
#include "comparison.h"
#include "messages.h"
#include "platform.h"
#include "output_access.h"
#include "ui_texts.h"

namespace rampolo {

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
    figures_ = new QLabel(differencePage);
    figures_->setObjectName(QStringLiteral("comparisonFigures"));
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    difference_ = new CurvePlot(CurvePlot::Kind::Difference, table, differencePage);
    auto* differenceLayout = new QVBoxLayout(differencePage);
    differenceLayout->addWidget(figures_);
    differenceLayout->addWidget(difference_, 1);
    tabs_->addTab(differencePage, QString::fromLatin1(texts::kDifferenceTab));
    compare_ = new QPushButton(QString::fromLatin1(texts::kCompareWithButton), this);
    compare_->setObjectName(QStringLiteral("compareWith"));
    compare_->setEnabled(false);
    auto* menu = new QMenu(compare_);
    menu->setObjectName(QStringLiteral("compareWithMenu"));
    compare_->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &CurvesWindow::fillCompareMenu);
    save_ = new QPushButton(QString::fromLatin1(texts::kSaveImageButton), this);
    save_->setObjectName(QStringLiteral("saveImage"));
    save_->setEnabled(false);
    connect(save_, &QPushButton::clicked, this, &CurvesWindow::saveImage);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(compare_);
    buttons->addStretch();
    buttons->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
    resize(720, 560);
}

void CurvesWindow::setOverlay(const QString& label, const std::optional<VcgtTable>& table)
{
    comparison_ = table;
    comparisonLabel_ = label;
    values_->setOverlay(label, table);
    gammas_->setOverlay(label, table);
    difference_->setOverlay(label, table);
    updateFigures();
}

QString CurvesWindow::comparisonText() const { return figures_->text(); }

void CurvesWindow::updateFigures()
{
    if (!comparison_) {
        figures_->setText(QString());
        return;
    }
    const Comparison c = compareWithCalibration(rampFromTable(*comparison_, VcgtTable::kEntries), table_);
    QString text =
        QString::fromLatin1(texts::kComparisonHeading).arg(comparisonLabel_, QLatin1String(differenceWord(c.verdict)));
    text += QStringLiteral("\n") + QString::fromStdString(comparisonFigures(c));
    figures_->setText(text);
}

void CurvesWindow::fillCompareMenu()
{
    QMenu* menu = compare_->menu();
    menu->clear();
    menu->addAction(QString::fromLatin1(texts::kCompareWithFile), this, &CurvesWindow::compareWithFile);
    QString reason;
    std::unique_ptr<display::VideoCard> card = platform_.openVideoCard(reason);
    std::vector<display::Output> outputs;
    std::string why;
    if (!card || !card->outputs(outputs, why)) {
        QAction* none = menu->addAction(reason.isEmpty() ? QString::fromStdString(why) : reason);
        none->setEnabled(false);
        return;
    }
    for (const display::Output& o : outputs) {
        if (o.switchedOff)
            continue;
        const QString name = QString::fromStdString(o.name);
        menu->addAction(QString::fromLatin1(texts::kCompareWithOutput).arg(name), this,
                        [this, name] { compareWithOutput(name); });
    }
    if (comparison_) {
        menu->addSeparator();
        menu->addAction(QString::fromLatin1(texts::kCompareNone), this, [this] { setOverlay({}, std::nullopt); });
    }
}

void CurvesWindow::compareWithFile()
{
    OpenFileRequest request;
    request.title = QString::fromLatin1(texts::kCompareWithTitle);
    request.filter = QString::fromLatin1(texts::kProfileFilter) + QStringLiteral(";;") +
                     QString::fromLatin1(texts::kCalibrationOpenFilter);
    request.initialFolder = platform_.profileFolder();
    const std::optional<QString> chosen = platform_.openFile(this, request);
    if (!chosen)
        return;
    VcgtTable table;
    const LoadResult result = loadAny(QFile::encodeName(*chosen).toStdString(), table);
    if (!result) {
        const std::string_view text = loadFailureText(result.outcome);
        platform_.message(this, MessageKind::Error, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                          QString::fromLatin1(texts::kCompareCaption), QString::fromStdString(result.reason));
        return;
    }
    setOverlay(QFileInfo(*chosen).completeBaseName(), table);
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
    setOverlay(output, tableFromRamp(ramp));
    tabs_->setCurrentIndex(2);
}

void CurvesWindow::showProfile(const QString& title)
{
    setWindowTitle(
        QString::fromLatin1(texts::kCurvesWindowTitleOf).arg(QLatin1String(texts::kCurvesWindowTitle), title));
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
    QWidget* plot = page == values_ || page == gammas_ ? page : difference_->parentWidget();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    plot->grab().toImage().save(&buffer, "PNG");
    const WriteResult result =
        writeFileDurably(QFile::encodeName(chosen->path).toStdString(),
                         std::string_view(png.constData(), static_cast<std::size_t>(png.size())), *fileOps_);
    if (!result)
        platform_.message(this, MessageKind::Error,
                          QString::fromStdString(writeFailureText(result.error, kImageSubject)),
                          QString::fromLatin1(texts::kExportCaption), QString::fromStdString(result.reason));
}

} // namespace rampolo
