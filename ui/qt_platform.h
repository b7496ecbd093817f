/*
 * Answers the Platform interface with Qt's dialogs and the running session. Dialog calls block
 * until the user answers, except showHelp, which returns with its window open. That window is the
 * only state kept between calls.
 */
#pragma once

#include <QPointer>

#include "platform.h"

class QDialog;

namespace rampolo {

class QtPlatform : public Platform {
public:
    ~QtPlatform() override;
    std::optional<QString> openFile(QWidget* owner, const OpenFileRequest& request) override;
    std::optional<ChosenFile> saveFile(QWidget* owner, const SaveFileRequest& request) override;
    // The default for `details` belongs to Platform's declaration, so a call through a QtPlatform
    // must pass it.
    void message(QWidget* owner, MessageKind kind, const QString& text, const QString& caption,
                 const QString& details) override;
    void showFigures(QWidget* owner, const QString& text, const QString& figures, const QString& caption) override;
    bool confirm(QWidget* owner, const QString& text, const QString& caption) override;
    std::unique_ptr<display::VideoCard> openVideoCard(QString& reason) override;
    void openFolder(const QString& folder) override;
    void showHelp(QWidget* owner, const QString& helpPath) override;
    QString documentsFolder() override;
    QString programPath() override;
    bool osVersionSupported() override;
    QString profileFolder() override;
    bool fileExists(const QString& path) override;
    QString helpExtension() override;
    // Blocks the caller for up to 60 seconds, then kills the program and leaves the status at -1.
    ProgramRun runCli(const QStringList& arguments) override;
    std::optional<RunningKeeper> runningKeeper() override;
    std::optional<display::NightLightReport> keeperNightLight() override;
    bool nightLightToolRuns() override;
    bool askKeeperToCheck(QString& reason) override;
    bool assignColordProfile(const QString& output, const QString& profile, QString& reason) override;

private:
    // Made by the first showHelp and reused. Its owner may delete it first; the QPointer then
    // turns null, so showHelp makes another and the destructor deletes nothing twice.
    QPointer<QDialog> help_;
};

} // namespace rampolo
