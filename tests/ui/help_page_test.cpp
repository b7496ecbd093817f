// The help page shipped beside the program (res/rampolo.html, installed as
// it is) against the program's own lists.
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

#include "output_status.h"

class TestHelpPage : public QObject {
    Q_OBJECT

    QString folder = QStringLiteral(RAMPOLO_SOURCE_DIR "/res/");
    QString page;

private slots:
    void initTestCase()
    {
        QFile file(folder + QStringLiteral("rampolo.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Lines are broken anywhere in the page's source.
        page = QString::fromUtf8(file.readAll()).simplified();
    }

    // Every word the Video Card window's Loaded ramp column can show is
    // explained, in italics, as the page sets them; the list comes from the
    // code that gives the verdicts, so a new one is missed here first.
    void namesEveryVerdictTheProgramShows()
    {
        const std::vector<std::string> keys = rampolo::display::everyVerdictKey();
        QVERIFY(keys.size() >= 9);
        for (const std::string& key : keys) {
            const QString italic = QStringLiteral("<i>%1</i>").arg(QString::fromStdString(key));
            QVERIFY2(page.contains(italic), key.c_str());
        }
    }

    // Each screenshot is shown at its own size, which is the window's: a
    // picture scaled down makes the table's figures unreadable.
    void picturesAreShownAtTheirOwnSize()
    {
        const QRegularExpression image(QStringLiteral("<img [^>]*>"));
        int pictures = 0;
        for (auto match = image.globalMatch(page); match.hasNext(); ++pictures) {
            const QString tag = match.next().captured(0);
            QVERIFY2(!tag.contains(QStringLiteral("width")) && !tag.contains(QStringLiteral("height")),
                     qPrintable(tag));
        }
        QVERIFY(pictures > 0);
        QVERIFY2(!QRegularExpression(QStringLiteral("img \\{[^}]*(width|height)")).match(page).hasMatch(),
                 "a style that scales the pictures");
    }
};

QTEST_MAIN(TestHelpPage)
#include "help_page_test.moc"
