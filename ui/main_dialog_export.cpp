// The main dialog's Export Data: the values on show as CSV (UTF-16 or
// UTF-8) or as an Argyll calibration file, and the folder opened after.
#include "main_dialog.h"

#include "cal_file.h"
#include "csv_export.h"
#include "export_folder.h"
#include "file_paths.h"
#include "messages.h"
#include "platform.h"
#include "ui_texts.h"

namespace rampolo {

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
        platform_.message(this, MessageKind::Error, QString::fromStdString(writeFailureText(result.error)),
                          QString::fromLatin1(texts::kExportCaption), QString::fromStdString(result.reason));
        return;
    }
    platform_.message(this, MessageKind::Information, QString::fromLatin1(texts::kExportedText),
                      QString::fromLatin1(texts::kExportCaption));
    platform_.openFolder(folderToOpen);
}

} // namespace rampolo
