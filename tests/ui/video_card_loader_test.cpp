// The program reaches the video card through the module beside it: the
// module's back ends answer, and a module that is missing is said plainly.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "video_card_loader.h"

using namespace rampolo;

class TestVideoCardLoader : public QObject {
    Q_OBJECT

private slots:
    void opensThroughTheModule_data()
    {
        QTest::addColumn<QByteArray>("backEnd"); // what RAMPOLO_VIDEO_CARD names
        QTest::addColumn<bool>("moduleThere");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the none back end")
            << QByteArray("none") << true << "no video card (RAMPOLO_VIDEO_CARD=none)" << QString();
        QTest::newRow("a back end the module lacks")
            << QByteArray("bogus") << true << QString() << "RAMPOLO_VIDEO_CARD names no back end bogus";
        QTest::newRow("no module in the folder")
            << QByteArray("none") << false << QString() << "the program's video-card module cannot be loaded (";
    }
    void opensThroughTheModule()
    {
        QFETCH(QByteArray, backEnd);
        QFETCH(bool, moduleThere);
        QFETCH(QString, description);
        QFETCH(QString, reason);
        // The tests are built beside the program and its module.
        QTemporaryDir empty;
        const QString folder = moduleThere ? QCoreApplication::applicationDirPath() : empty.path();
        qputenv("RAMPOLO_VIDEO_CARD", backEnd);
        QString why;
        const std::unique_ptr<display::VideoCard> card = openVideoCardFrom(folder, why);
        qunsetenv("RAMPOLO_VIDEO_CARD");
        QVERIFY2(why.startsWith(reason) && (reason.isEmpty() == why.isEmpty()), qPrintable(why));
        QCOMPARE(card != nullptr, !description.isEmpty());
        if (!card)
            return;
        QCOMPARE(QString::fromStdString(card->description()), description);
        std::vector<display::Output> outputs;
        std::string outputsWhy;
        QVERIFY(card->outputs(outputs, outputsWhy));
        QVERIFY(outputs.empty());
    }

    // colord's default profile is set by the module too: its reason comes
    // back, and without the module the module's.
    void colordAssignmentGoesThroughTheModule()
    {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
        QString why;
        const bool assigned = assignColordProfileFrom(QCoreApplication::applicationDirPath(), QStringLiteral("DP-1"),
                                                      QStringLiteral("/nonexistent/display.icc"), why);
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        QVERIFY(!assigned);
        QVERIFY2(why.startsWith(QStringLiteral("no system D-Bus")), qPrintable(why));

        QTemporaryDir empty;
        QVERIFY(!assignColordProfileFrom(empty.path(), QStringLiteral("DP-1"),
                                         QStringLiteral("/nonexistent/display.icc"), why));
        QVERIFY2(why.startsWith(QStringLiteral("the program's video-card module cannot be loaded (")), qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(TestVideoCardLoader)
#include "video_card_loader_test.moc"
