#pragma once

#include <QCoreApplication>

#include "platform.h"
#include "video_card_loader.h"

// Answers what the dialog asks without showing anything; the open dialog
// "chooses" `profile`.
class QuietPlatform : public rampolo::Platform {
public:
    QString profile;
    std::optional<QString> openFile(QWidget*, const rampolo::OpenFileRequest&) override
    {
        return profile.isEmpty() ? std::nullopt : std::optional<QString>(profile);
    }
    std::optional<rampolo::ChosenFile> saveFile(QWidget*, const rampolo::SaveFileRequest&) override
    {
        return std::nullopt;
    }
    void message(QWidget*, rampolo::MessageKind, const QString&, const QString&, const QString&) override {}
    bool confirm(QWidget*, const QString&, const QString&) override { return true; }
    // The session's own card, through the module beside the program, as the program would have it.
    std::unique_ptr<rampolo::display::VideoCard> openVideoCard(QString& reason) override
    {
        return rampolo::openVideoCardFrom(QCoreApplication::applicationDirPath(), reason);
    }
    void openFolder(const QString&) override {}
    void showHelp(QWidget*, const QString&) override {}
    QString documentsFolder() override { return QStringLiteral("/tmp"); }
    QString programPath() override { return QStringLiteral("/usr/lib/rampolo/rampolo"); }
    bool osVersionSupported() override { return true; }
    QString profileFolder() override { return QStringLiteral("/tmp"); }
    bool fileExists(const QString&) override { return true; }
    QString helpExtension() override { return QStringLiteral(".html"); }
    // Nothing is run, no keeper holds the session, colord is left alone.
    rampolo::ProgramRun runCli(const QStringList&) override { return {}; }
    std::optional<rampolo::RunningKeeper> runningKeeper() override { return std::nullopt; }
    std::optional<rampolo::display::NightLightReport> keeperNightLight() override { return std::nullopt; }
    bool nightLightToolRuns() override { return false; }
    bool askKeeperToCheck(QString&) override { return false; }
    bool assignColordProfile(const QString&, const QString&, QString&) override { return false; }
};
