/*
 * Turns the command line into a StartOptions while only a short-lived core application exists, and
 * says, outside Windows, when the environment names no display. Qt's own options are stripped
 * first, then the parser takes the rest; errors, help and version are answered here on stderr or
 * stdout. An exitCode still at -1 on return means the program should go on; 0 or 2 means the
 * command line was the whole job.
 */
#include "start_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "ui_texts.h"
#include "version.h"

namespace rampolo {

namespace {

// Qt's own options, which the application takes for itself later; the
// parser must not refuse them.
QStringList withoutQtOptions(const QStringList& arguments)
{
    static const QStringList withValue = {"platform",
                                          "platformpluginpath",
                                          "platformtheme",
                                          "plugin",
                                          "qwindowgeometry",
                                          "qwindowicon",
                                          "qwindowtitle",
                                          "display",
                                          "style",
                                          "stylesheet",
                                          "session",
                                          "name",
                                          "title"};
    static const QStringList flags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const QString name = a.startsWith(QLatin1String("--")) ? a.mid(2)
                             : a.startsWith(QLatin1Char('-'))  ? a.mid(1)
                                                               : QString();
        // Index 0 is the program's name, which the parser expects to find, so it is kept whatever
        // it looks like. For "-platform xcb" the name is "platform" and ++i passes over "xcb" as
        // well, which would otherwise count as a FILE. For "--platform=xcb" the value sits in the
        // same argument, so only that one is dropped.
        if (i > 0 && withValue.contains(name.section(QLatin1Char('='), 0, 0))) {
            if (!name.contains(QLatin1Char('=')))
                ++i;
            continue;
        }
        // Compared whole: "-sync" is dropped, but "--sync=1" stays and the parser refuses it.
        if (i > 0 && flags.contains(name))
            continue;
        kept << a;
    }
    return kept;
}

} // namespace

StartOptions readStartOptions(int argc, char** argv)
{
    // A core application only for the parser: it needs no display, and it is
    // gone before the real application starts.
    QCoreApplication probe(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rampolo"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // For tests and packagers: the real window on the real platform, ended
    // by itself once painted.
    QCommandLineOption selfTest(QStringLiteral("self-test"),
                                QStringLiteral("Show the window, open FILE, paint, print what is shown, end."));
    selfTest.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(selfTest);
    parser.addPositionalArgument(QStringLiteral("FILE"), QString::fromLatin1(texts::kFileArgumentHelp),
                                 QStringLiteral("[FILE]"));
    StartOptions options;
    // parse() reports a failure through its return value, where process() would end the program
    // itself. A bad option is therefore answered with 2, even beside --help.
    if (!parser.parse(withoutQtOptions(QCoreApplication::arguments()))) {
        std::fprintf(stderr, "rampolo: %s\n", qPrintable(parser.errorText()));
        options.exitCode = 2;
        return options;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        options.exitCode = 0;
        return options;
    }
    if (parser.isSet(version)) {
        std::printf("rampolo %s\n", kVersion);
        options.exitCode = 0;
        return options;
    }
    // Counted after help and version, so "--help a b" still prints the help and returns 0.
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "rampolo: %s\n", texts::kOneFileOnly);
        options.exitCode = 2;
        return options;
    }
    // A relative path is resolved against the current directory here; the file need not exist.
    // Without a FILE the string stays empty.
    if (!files.isEmpty())
        options.file = QFileInfo(files.constFirst()).absoluteFilePath();
    options.selfTest = parser.isSet(selfTest);
    return options;
}

QString missingDisplayText()
{
#if defined(Q_OS_WIN)
    // Windows always has its desktop.
    return {};
#else
    // An unset variable and an empty one count alike. A chosen platform is enough by itself, since
    // one such as offscreen needs no display server.
    const bool chosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (chosen || display)
        return {};
    return QString::fromLatin1(texts::kNoDisplay);
#endif
}

} // namespace rampolo
