#include "main_dialog.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <filesystem>

#include "csv_export.h"
#include "curves_window.h"
#include "label.h"
#include "platform.h"
#include "table_model.h"

namespace rampolo {

namespace {

// The loader's messages, shown as boxes modal to the dialog.
class DialogMessages : public MessageSink {
public:
    DialogMessages(Platform& platform, QWidget* owner) : platform_(platform), owner_(owner) {}
    void show(MessageKind kind, std::string_view text, std::string_view caption) override
    {
        platform_.message(owner_, kind, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                          QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    }

private:
    Platform& platform_;
    QWidget* owner_;
};

std::filesystem::path toFsPath(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return std::filesystem::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString fromFsPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

const char kProfileFilter[] = "Profile File (*.icc,*icm) (*.[iI][cC][cC] *.[iI][cC][mM])";
const char kCsvFilter[] = "CSV File (*.csv)";

} // namespace

QString helpPathFor(const QString& programPath, const QString& extension)
{
    const qsizetype nameStart =
        std::max(programPath.lastIndexOf(QLatin1Char('/')), programPath.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = programPath.lastIndexOf(QLatin1Char('.'));
    // A leading full stop marks a hidden file, not an extension.
    if (dot > nameStart)
        return programPath.left(dot) + extension;
    return programPath + extension;
}

QString helpWarningText(const QString& helpPath)
{
    return QStringLiteral("Help File\" ") + helpPath + QStringLiteral("\" not found!\n\nThe Help Button will be disabled!") +
           QStringLiteral("\n\nRampolo needs to be reinstalled to reactivate the Help Button!");
}

QString tagDetailsText(const LoadDetails& details)
{
    const VcgtForm& form = details.form;
    QString text = QStringLiteral("Description: %1").arg(details.description.empty()
                                                              ? QStringLiteral("(none)")
                                                              : QString::fromStdString(details.description));
    if (form.type == VcgtForm::Type::Table) {
        text += QStringLiteral("\nCalibration: table, %1 channel%2, %3 entries, %4 byte%5 per entry")
                    .arg(form.channels)
                    .arg(form.channels == 1 ? "" : "s")
                    .arg(form.entries)
                    .arg(form.adobeQuirk ? 1 : form.entrySize)
                    .arg(form.adobeQuirk || form.entrySize == 1 ? "" : "s");
        if (form.adobeQuirk)
            text += QStringLiteral(" (declared; the data is 16-bit, as Adobe's old gamma tool wrote it)");
    } else {
        text += QStringLiteral("\nCalibration: formula");
        const char* const names[3] = {"red", "green", "blue"};
        for (int c = 0; c < 3; ++c)
            text += QStringLiteral("\n  %1: gamma %2, min %3, max %4")
                        .arg(QLatin1String(names[c]))
                        .arg(form.formula[c].gamma, 0, 'f', 4)
                        .arg(form.formula[c].min, 0, 'f', 4)
                        .arg(form.formula[c].max, 0, 'f', 4);
    }
    text += form.converted ? QStringLiteral("\nConverted to 3 x 256 entries of 16 bits")
                           : QStringLiteral("\nShown as stored (3 x 256 entries of 16 bits)");
    return text;
}

bool isProfileFileName(const QString& path)
{
    return path.endsWith(QLatin1String(".icc"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".icm"), Qt::CaseInsensitive);
}

QFont CRampoloDlg::dialogFont()
{
    const QString classic = QStringLiteral("MS Sans Serif");
    QFont font =
        QFontDatabase::hasFamily(classic) ? QFont(classic) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(kMainDialog.fontPoints);
    font.setWeight(QFont::Normal);
    return font;
}

CRampoloDlg::CRampoloDlg(Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), platform_(platform)
{
    setObjectName(QStringLiteral("CRampoloDlg"));
    setWindowTitle(QString::fromLatin1(kMainDialog.caption));
    setFont(dialogFont());
    setAcceptDrops(true);
    model_ = new VcgtTableModel(table_, this);
    buildFromTemplate();
    initDialog();
}

CRampoloDlg::~CRampoloDlg() = default;

void CRampoloDlg::buildFromTemplate()
{
    // Dialog units from the font's average character width (of the 52
    // letters, rounded as Windows does) and its height.
    const QFontMetrics fm(font());
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    units_ = {(letters / 26 + 1) / 2, fm.height()};
    setFixedSize(units_.x(kMainDialog.width), units_.y(kMainDialog.height));

    QWidget* previousTabStop = nullptr;
    for (const ControlSpec& control : kMainDialogControls) {
        QWidget* widget = nullptr;
        const QString text = QString::fromLatin1(control.text);
        switch (control.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, this);
            button->setAutoDefault(false);
            button->setDefault(false);
            if (control.id == IdSelectProfile)
                connect(button, &QPushButton::clicked, this, &CRampoloDlg::onSelectProfile);
            else if (control.id == IdExport)
                connect(button, &QPushButton::clicked, this, &CRampoloDlg::onExport);
            else if (control.id == IdHelp) {
                connect(button, &QPushButton::clicked, this, &CRampoloDlg::onHelp);
                helpButton_ = button;
            } else if (control.id == IdCurves) {
                connect(button, &QPushButton::clicked, this, &CRampoloDlg::onCurves);
            } else if (control.id == IdCancel)
                connect(button, &QPushButton::clicked, this, &QDialog::reject);
            widget = button;
            break;
        }
        case ControlKind::ListView: {
            view_ = new QTableView(this);
            view_->setModel(model_);
            view_->setSelectionBehavior(QAbstractItemView::SelectRows);
            view_->setSelectionMode(QAbstractItemView::SingleSelection);
            view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
            view_->setSortingEnabled(false);
            view_->setShowGrid(false);
            view_->setWordWrap(false);
            view_->setFocusPolicy(Qt::ClickFocus);
            view_->verticalHeader()->hide();
            view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            view_->verticalHeader()->setDefaultSectionSize(fm.height() + 4);
            view_->horizontalHeader()->setSectionsClickable(false);
            view_->horizontalHeader()->setSortIndicatorShown(false);
            view_->horizontalHeader()->setHighlightSections(false);
            view_->horizontalHeader()->setStretchLastSection(false);
            widget = view_;
            break;
        }
        case ControlKind::StaticText: {
            QLabel* label = nullptr;
            if (control.id == IdNone) {
                label = new QLabel(text, this);
            } else {
                auto* coloured = new CLabel(this);
                coloured->setText(text);
                if (control.id == IdPathLabel)
                    pathLabel_ = coloured;
                else
                    readouts_[control.id - IdRedReadout] = coloured;
                label = coloured;
            }
            Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
            if (control.style & AlignCenter)
                align = Qt::AlignCenter;
            else if (control.style & CenterVertically)
                align = Qt::AlignLeft | Qt::AlignVCenter;
            label->setAlignment(align);
            if (control.style & SunkenEdge) {
                label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                label->setLineWidth(1);
            }
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setFocusPolicy(Qt::NoFocus);
            widget = label;
            break;
        }
        case ControlKind::GroupBox:
            widget = new QGroupBox(text, this);
            widget->setFocusPolicy(Qt::NoFocus);
            widget->lower();
            break;
        }
        widget->setGeometry(units_.x(control.x), units_.y(control.y), units_.x(control.width), units_.y(control.height));
        widget->setProperty("controlId", control.id);
        if (control.id != IdNone)
            widget->setObjectName(QStringLiteral("control%1").arg(control.id));
        if (control.style & TabStop) {
            widget->setFocusPolicy(Qt::StrongFocus);
            if (previousTabStop)
                setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        } else if (control.kind == ControlKind::PushButton) {
            widget->setFocusPolicy(Qt::NoFocus);
        }
    }

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &CRampoloDlg::onHelp);
}

void CRampoloDlg::initDialog()
{
    setWindowIcon(QApplication::windowIcon());
    profileFolder_ = platform_.profileFolder();

    helpPath_ = helpPathFor(platform_.programPath(), platform_.helpExtension());
    helpAvailable_ = platform_.fileExists(helpPath_);
    if (!helpAvailable_) {
        // Shown before the dialog is on screen, so it has no owner.
        platform_.message(nullptr, MessageKind::Warning, helpWarningText(helpPath_), QString::fromLatin1(kHelpWarningCaption));
        helpButton_->setEnabled(false);
    }

    metrics_ = LayoutMetrics::forDpi(logicalDpiX());
    pathLabel_->setBackgroundColor(QColor(255, 255, 255));
    pathLabel_->setFontSize(metrics_.pathFont);
    pathLabel_->setTextColor(QColor(45, 55, 255));
    const QColor readoutColours[3] = {QColor(250, 20, 20), QColor(20, 245, 90), QColor(36, 160, 255)};
    for (int c = 0; c < 3; ++c) {
        readouts_[c]->setFontSize(metrics_.readoutFont);
        readouts_[c]->setTextColor(readoutColours[c]);
        readouts_[c]->setBackgroundColor(QColor(56, 56, 56));
        readouts_[c]->setText(QString::fromStdString(table_.midpointText(c)));
    }
    findChild<QPushButton*>(QStringLiteral("control%1").arg(IdSelectProfile))->setFocus(Qt::OtherFocusReason);
}

void CRampoloDlg::keyPressEvent(QKeyEvent* event)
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

void CRampoloDlg::onSelectProfile()
{
    OpenFileRequest request;
    request.title = QStringLiteral("Select Color Profile File");
    request.filter = QString::fromLatin1(kProfileFilter);
    request.initialFolder = profileFolder_;
    request.fileMustExist = true;
    request.addToRecent = false;
    const std::optional<QString> chosen = platform_.openFile(this, request);
    if (!chosen) {
        profilePath_.clear();
        pathLabel_->setText(profilePath_);
        pathLabel_->setToolTip(QString());
        platform_.message(this, MessageKind::Error, QString::fromLatin1(kNoFileText), QString::fromLatin1(kNoFileCaption));
        return;
    }
    loadProfile(*chosen);
}

bool CRampoloDlg::loadProfile(const QString& path)
{
    profilePath_ = path;
    profileTitle_ = QFileInfo(path).completeBaseName();
    pathLabel_->setText(profilePath_);
    // The tooltip describes what the label names; until the load succeeds
    // there is nothing to say about this file.
    pathLabel_->setToolTip(QString());

    DialogMessages messages(platform_, this);
    LoadDetails details;
    if (load(toFsPath(profilePath_), table_, messages, &details) != LoadOutcome::Loaded)
        return false;
    details_ = std::move(details);
    pathLabel_->setToolTip(tagDetailsText(details_));
    shownTitle_ = profileTitle_;
    showTable();
    if (curves_)
        curves_->showProfile(shownTitle_);
    emit profileLoaded();
    return true;
}

void CRampoloDlg::showTable()
{
    model_->refresh();
    view_->setColumnWidth(VcgtTableModel::Index, metrics_.indexColumn);
    for (int col = 1; col < VcgtTableModel::NumColumns; ++col)
        view_->setColumnWidth(col, col % 3 == 0 ? metrics_.gammaColumn : metrics_.valueColumn);
    for (int c = 0; c < 3; ++c)
        readouts_[c]->setText(QString::fromStdString(table_.midpointText(c)));
}

void CRampoloDlg::onExport()
{
    documentsFolder_ = platform_.documentsFolder();
    SaveFileRequest request;
    request.title = QStringLiteral("Select file for exporting VCGT values");
    request.filter = QString::fromLatin1(kCsvFilter);
    request.initialFolder = documentsFolder_;
    request.initialName = QString::fromStdString(suggestedExportName(profileTitle_.toStdString()));
    request.defaultExtension = QStringLiteral("csv");
    request.promptOverwrite = true;
    request.folderMustExist = true;
    request.refuseReadOnly = true;
    const std::optional<QString> chosen = platform_.saveFile(this, request);
    if (!chosen)
        return;
    const std::filesystem::path target = toFsPath(*chosen);
    const QString folderToOpen = fromFsPath(exportFolder(target.string(), toFsPath(documentsFolder_).string()));
    const ExportResult result = writeExport(target, table_, *fileOps_);
    if (!result) {
        platform_.message(this, MessageKind::Error, QString::fromStdString(exportErrorText(result)),
                          QString::fromLatin1(kExportCaption));
        return;
    }
    platform_.message(this, MessageKind::Information, QString::fromLatin1(kExportedText), QString::fromLatin1(kExportCaption));
    platform_.openFolder(folderToOpen);
}

void CRampoloDlg::onCurves()
{
    if (!curves_) {
        curves_ = new CurvesWindow(table_, platform_, this);
        curves_->setWindowIcon(windowIcon());
        // The table may show an earlier profile than the one last chosen.
        if (model_->columnCount() > 0)
            curves_->showProfile(shownTitle_);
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

void CRampoloDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppedProfile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void CRampoloDlg::dragMoveEvent(QDragMoveEvent* event)
{
    if (droppedProfile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void CRampoloDlg::dropEvent(QDropEvent* event)
{
    const QString path = droppedProfile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    loadProfile(path);
}

void CRampoloDlg::onHelp()
{
    if (helpAvailable_)
        platform_.showHelp(this, helpPath_);
}

} // namespace rampolo
