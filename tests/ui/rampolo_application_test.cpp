// The application's start-up, run as the program runs it.
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QDir>
#include <QtTest>

#include "fake_platform.h"
#include "main_dialog.h"
#include "rampolo_application.h"

using namespace rampolo;

// Drives the one RampoloApplication object that main builds before QTest::qExec, which the slots
// fetch through QCoreApplication::instance(). Starting the program means calling run() with a fake
// platform. While the dialog is open run() does not return, so a single-shot timer armed
// beforehand finds the MainDialog among the top-level widgets and rejects it. run()'s return value
// and the messages recorded by the fake platform then give the verdict. The application object is
// shared by the slots, but each run gets a platform of its own.
class TestRampoloApplication : public QObject {
    Q_OBJECT

private slots:
    void carriesItsNameVersionDescriptionAndIcon()
    {
        auto* app = qobject_cast<RampoloApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        QCOMPARE(app->applicationVersion(), QStringLiteral("1.2.0.0"));
        QCOMPARE(app->applicationName(), QStringLiteral("Rampolo"));
        QCOMPARE(app->property("applicationDescription").toString(),
                 QStringLiteral("Extract and display the VCGT values of an ICC/ICM profile file"));
        // Not only set but drawable: the icons are in the program, not dropped
        // with the static library's resources.
        QVERIFY(!app->windowIcon().isNull());
        QCOMPARE(app->windowIcon().availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {128, 128}}));
        QVERIFY(!app->windowIcon().pixmap(32).isNull());
    }

    void refusedSystemEndsTheRunWithItsMessage()
    {
        auto* app = qobject_cast<RampoloApplication*>(QCoreApplication::instance());
        testing::FakePlatform old;
        old.versionSupported = false;
        // No timer is armed here, so run() has to return before a dialog's event loop starts; a
        // dialog opened on a refused system would leave the test waiting.
        QCOMPARE(app->run(old), 1);
        QCOMPARE(old.messages.size(), 1);
        QCOMPARE(old.messages[0].text, QStringLiteral("Rampolo requires Windows 10 or higher!"));
        QCOMPARE(old.messages[0].caption, QStringLiteral("Error"));
        QCOMPARE(old.messages[0].kind, MessageKind::Error);
    }

    void fileGivenAtStartIsOpenedAsSelectProfileWould()
    {
        auto* app = qobject_cast<RampoloApplication*>(QCoreApplication::instance());
        testing::FakePlatform platform;
        const QString sample = QStringLiteral(RAMPOLO_SOURCE_DIR "/res/samples/Bluish.icc");
        QString shownPath;
        int red128 = -1;
        // Armed before run(), because nothing after that call executes until the dialog has
        // closed. The lambda can take the locals by reference since they outlive the run, and it
        // reads the widgets before reject(), while the dialog is certain to exist. If it finds no
        // dialog, red128 stays -1.
        QTimer::singleShot(50, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<MainDialog*>(w)) {
                    shownPath = dialog->findChild<QLabel*>(QStringLiteral("pathLabel"))->text();
                    red128 = dialog->table().value(0, 128);
                    dialog->reject();
                }
        });
        QCOMPARE(app->run(platform, sample), 0);
        QCOMPARE(shownPath, QDir::toNativeSeparators(sample));
        QCOMPARE(red128, 22937);
        QVERIFY(platform.messages.isEmpty());

        // A file that cannot be read: its box, and the dialog runs on.
        testing::FakePlatform failing;
        QTimer::singleShot(50, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<MainDialog*>(w))
                    dialog->reject();
        });
        QCOMPARE(app->run(failing, QStringLiteral("/nonexistent/display.icc")), 0);
        QCOMPARE(failing.messages.size(), 1);
    }

    // A list or table with the keyboard focus has a ring round it in the
    // highlight colour, whichever window it is in; without the focus its
    // frame is the frame's usual colour.
    void focusedTablesShowARing_data()
    {
        QTest::addColumn<bool>("inMainDialog");
        QTest::newRow("the main dialog's table") << true;
        QTest::newRow("a tree in a window of its own") << false;
    }
    void focusedTablesShowARing()
    {
        QFETCH(bool, inMainDialog);
        testing::FakePlatform platform;
        MainDialog dialog(platform);
        QWidget window;
        auto* tree = new QTreeWidget(&window);
        auto* button = new QPushButton(QStringLiteral("Elsewhere"), &window);
        tree->setGeometry(10, 10, 200, 150);
        button->setGeometry(10, 170, 100, 30);
        QWidget* top = inMainDialog ? static_cast<QWidget*>(&dialog) : &window;
        // QTableView and QTreeWidget pointers do not convert to each other, so one branch is cast
        // to their common base.
        QWidget* view = inMainDialog ? static_cast<QWidget*>(dialog.findChild<QTableView*>(QStringLiteral("tableView"))) : tree;
        QWidget* other = inMainDialog ? dialog.findChild<QPushButton*>(QStringLiteral("selectProfileButton")) : button;
        top->show();
        // A widget reports hasFocus() only in the active window, so the focus checks below depend
        // on this wait.
        QVERIFY(QTest::qWaitForWindowActive(top));
        // The middle of the view's left edge, one pixel in.
        auto edge = [&] {
            const QImage image = top->grab().toImage();
            // The grabbed image is in device pixels and mapTo() answers in logical ones, hence the
            // factor. For the tree at (10, 10), 150 high, at ratio 2: (1, 75) maps to (11, 85) and
            // is read at (22, 170).
            const QPoint at = view->mapTo(top, QPoint(1, view->height() / 2)) * image.devicePixelRatio();
            return image.pixelColor(at);
        };
        const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
        // The focus starts elsewhere, so that the first reading is of the unfocused frame; taking
        // it away again at the end shows that the ring also goes.
        other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(other->hasFocus());
        QVERIFY(edge() != highlight);
        view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(view->hasFocus());
        QCOMPARE(edge(), highlight);
        other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(other->hasFocus());
        QVERIFY(edge() != highlight);
    }

    void runEndsWhenTheDialogCloses()
    {
        auto* app = qobject_cast<RampoloApplication*>(QCoreApplication::instance());
        testing::FakePlatform current;
        // A zero timeout fires once run()'s event loop turns, so the dialog is closed as soon as
        // it can be.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<MainDialog*>(w))
                    dialog->reject();
        });
        QCOMPARE(app->run(current), 0);
        QVERIFY(current.messages.isEmpty());
    }
};

// The test runs inside the real application object, as the program does.
int main(int argc, char** argv)
{
    RampoloApplication app(argc, argv);
    TestRampoloApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "rampolo_application_test.moc"
