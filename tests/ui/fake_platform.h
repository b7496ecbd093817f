#pragma once

#include <QStringList>
#include <QVector>
#include <functional>

#include "platform.h"
#include "video_card.h"

namespace rampolo::testing {

// Records every call and answers as the test says.
class FakePlatform : public Platform {
public:
    struct Message {
        QWidget* owner;
        MessageKind kind;
        QString text;
        QString caption;
        QString details;
        // Figures in columns (showFigures), also in the text after a blank line.
        QString figures;
    };

    // Answers for the next open/save dialogs; a null string is Cancel, and
    // so is running out of answers.
    QStringList openAnswers;
    QStringList saveAnswers;
    // The filter chosen with each save answer; 0 (the first) when not given.
    QList<int> saveFilterAnswers;

    QVector<OpenFileRequest> openRequests;
    QVector<SaveFileRequest> saveRequests;
    QVector<Message> messages;
    QStringList openedFolders;
    QStringList helpShown;

    QString program = QStringLiteral("/opt/rampolo/rampolo");
    QString documents = QStringLiteral("/home/user/Documents");
    QString profiles = QStringLiteral("/usr/share/color/icc");
    QStringList existingFiles = {QStringLiteral("/opt/rampolo/rampolo.html")};
    bool versionSupported = true;
    QVector<Message> confirmations;
    bool confirmAnswer = true;
    // Makes the card the program sees; none: the reason below.
    std::function<std::unique_ptr<display::VideoCard>()> videoCard;
    QString noCardReason = QStringLiteral("no X server (DISPLAY is not set)");
    // rampolo-cli's runs: the arguments of each, and what it answers; `cli`,
    // when set, does what the command would to files.
    QVector<QStringList> cliRuns;
    ProgramRun cliAnswer{0, {}};
    std::function<void(const QStringList&)> cli;
    std::optional<RunningKeeper> keeper;
    // The keeper's night-light report, and how often the keeper was asked
    // to check (a keeper that runs is asked; none refuses).
    std::optional<display::NightLightReport> nightLight;
    bool nightLightTool = false; // a night-light tool runs in the session
    int keeperAsked = 0;
    // Profiles made colord's default: "output profile"; refused with this reason.
    QStringList colordAssignments;
    QString colordRefusal;
    bool noColord = false; // a system without colord (Windows): false, no reason

    std::optional<QString> openFile(QWidget*, const OpenFileRequest& request) override
    {
        openRequests.push_back(request);
        return next(openAnswers);
    }
    std::optional<ChosenFile> saveFile(QWidget*, const SaveFileRequest& request) override
    {
        saveRequests.push_back(request);
        const int filter = saveFilterAnswers.isEmpty() ? 0 : saveFilterAnswers.takeFirst();
        const std::optional<QString> path = next(saveAnswers);
        if (!path)
            return std::nullopt;
        return ChosenFile{*path, filter};
    }
    void message(QWidget* owner, MessageKind kind, const QString& text, const QString& caption,
                 const QString& details) override
    {
        messages.push_back({owner, kind, text, caption, details, {}});
    }
    void showFigures(QWidget* owner, const QString& text, const QString& figures, const QString& caption) override
    {
        messages.push_back(
            {owner, MessageKind::Information, text + QStringLiteral("\n\n") + figures, caption, {}, figures});
    }
    bool confirm(QWidget*, const QString& text, const QString& caption) override
    {
        confirmations.push_back({nullptr, MessageKind::Warning, text, caption, {}, {}});
        return confirmAnswer;
    }
    std::unique_ptr<display::VideoCard> openVideoCard(QString& reason) override
    {
        if (!videoCard) {
            reason = noCardReason;
            return nullptr;
        }
        return videoCard();
    }
    void openFolder(const QString& folder) override { openedFolders << folder; }
    void showHelp(QWidget*, const QString& path) override { helpShown << path; }
    QString documentsFolder() override { return documents; }
    QString programPath() override { return program; }
    bool osVersionSupported() override { return versionSupported; }
    QString profileFolder() override { return profiles; }
    bool fileExists(const QString& path) override { return existingFiles.contains(path); }
    QString helpExtension() override { return QStringLiteral(".html"); }
    ProgramRun runCli(const QStringList& arguments) override
    {
        cliRuns.push_back(arguments);
        if (cli)
            cli(arguments);
        return cliAnswer;
    }
    std::optional<RunningKeeper> runningKeeper() override { return keeper; }
    std::optional<display::NightLightReport> keeperNightLight() override { return nightLight; }
    bool nightLightToolRuns() override { return nightLightTool; }
    bool askKeeperToCheck(QString& reason) override
    {
        if (!keeper) {
            reason = QStringLiteral("no keeper runs");
            return false;
        }
        ++keeperAsked;
        return true;
    }
    bool assignColordProfile(const QString& output, const QString& profile, QString& reason) override
    {
        colordAssignments << output + QLatin1Char(' ') + profile;
        reason = colordRefusal;
        return !noColord && colordRefusal.isEmpty();
    }

private:
    static std::optional<QString> next(QStringList& answers)
    {
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        if (answer.isNull())
            return std::nullopt;
        return answer;
    }
};

} // namespace rampolo::testing
