// The Video Card window over a card of our own, driven as a user would.
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "curves_window.h"
#include "dialog_helpers.h"
#include "fake_platform.h"
#include "fake_video_card.h"
#include "icc_builder.h"
#include "main_dialog.h"
#include "video_card_window.h"

using namespace rampolo;
using namespace rampolo::testing;

class TestVideoCardWindow : public QObject {
    Q_OBJECT

    TempDir* dir = nullptr;
    std::filesystem::path bluish;

    struct Setup {
        FakeVideoCard card;
        FakePlatform platform;
        std::unique_ptr<MainDialog> dialog;
        VideoCardWindow* window = nullptr;
    };

    // A dialog with Bluish loaded and the window open on a card with a
    // 1024-entry output holding Bluish and a 256-entry linear one.
    void open(Setup& s)
    {
        s.card.addOutput("DP-1", 1024);
        s.card.addOutput("HDMI-1", 256);
        VcgtTable table;
        QVERIFY(load(bluish, table));
        s.card.ramps["DP-1"] = rampFromTable(table, 1024);
        s.card.profiles["DP-1"] = {"colord", bluish.string(), {}, false};
        s.platform.videoCard = [&s] { return s.card.open(); };
        s.platform.openAnswers = {q(bluish)};
        s.dialog = std::make_unique<MainDialog>(s.platform);
        QTest::mouseClick(control(*s.dialog, Control::SelectProfile), Qt::LeftButton);
        QTest::mouseClick(control(*s.dialog, Control::VideoCard), Qt::LeftButton);
        s.window = s.dialog->videoCardWindow();
        QVERIFY(s.window);
    }

    QPushButton* button(Setup& s, const char* name) { return s.window->findChild<QPushButton*>(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        dir = new TempDir;
        bluish = std::filesystem::path(RAMPOLO_SOURCE_DIR) / "res/samples/Bluish.icc";
    }
    void cleanupTestCase() { delete dir; }

    void listsEachOutputWithItsVerdict()
    {
        Setup s;
        open(s);
        auto* list = s.window->findChild<QTreeWidget*>(QStringLiteral("outputList"));
        QCOMPARE(list->topLevelItemCount(), 2);
        QTreeWidgetItem* dp = list->topLevelItem(0);
        QCOMPARE(dp->text(0), QStringLiteral("DP-1"));
        QCOMPARE(dp->text(1), QStringLiteral("1024"));
        QCOMPARE(dp->text(2), QStringLiteral("identical"));
        QCOMPARE(dp->text(3), q(bluish));
        QCOMPARE(dp->text(4), QStringLiteral("colord"));
        QTreeWidgetItem* hdmi = list->topLevelItem(1);
        QCOMPARE(hdmi->text(2), QStringLiteral("linear, no profile assigned"));
        QCOMPARE(hdmi->text(3), QStringLiteral("none"));
        // Read again every 2 s while open, not while hidden.
        s.window->show();
        QVERIFY(s.window->refreshTimer()->isActive());
        QCOMPARE(s.window->refreshTimer()->interval(), 2000);
        s.card.ramps["HDMI-1"].channels[Red][100] = 0;
        QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItem(1)->text(2),
                                  QStringLiteral("not linear; no profile assigned to compare with"), 5000);
        s.window->hide();
        QVERIFY(!s.window->refreshTimer()->isActive());
    }

    void showPutsTheRampOnShow()
    {
        Setup s;
        open(s);
        QVERIFY(s.window->selectOutput(QStringLiteral("DP-1")));
        QTest::mouseClick(button(s, "showRampButton"), Qt::LeftButton);
        QCOMPARE(control<QLabel>(*s.dialog, Control::PathLabel)->text(),
                 QStringLiteral("Video card: DP-1 (1024 entries)"));
        VcgtTable expected;
        QVERIFY(load(bluish, expected));
        // Through 1024 entries and back: within a unit of the profile's table.
        for (int i = 0; i < 256; ++i)
            QVERIFY(std::abs(s.dialog->table().value(Blue, i) - expected.value(Blue, i)) <= 1);
        QCOMPARE(s.dialog->table().midpointText(Red), expected.midpointText(Red));
        // Export names the output.
        s.platform.saveAnswers = {QString()};
        QTest::mouseClick(control(*s.dialog, Control::Export), Qt::LeftButton);
        QCOMPARE(s.platform.saveRequests.last().initialName, QStringLiteral("VCGT_values_DP-1"));
    }

    void compareSaysTheVerdictAndTheFigures()
    {
        Setup s;
        open(s);
        QVERIFY(s.window->selectOutput(QStringLiteral("HDMI-1")));
        QTest::mouseClick(button(s, "compareButton"), Qt::LeftButton);
        QCOMPARE(s.platform.messages.size(), 1);
        QCOMPARE(s.platform.messages[0].caption, QStringLiteral("Video Card"));
        QVERIFY2(s.platform.messages[0].text.startsWith(
                     QStringLiteral("HDMI-1 against Bluish: linear (the calibration is not loaded)\n\nred    largest "
                                    "19840 (0.3027) at 255")),
                 qPrintable(s.platform.messages[0].text));
        QCOMPARE(s.platform.messages[0].owner, s.window);
    }

    void loadAsksThenLoadsAndReadsBack()
    {
        Setup s;
        open(s);
        QVERIFY(s.window->selectOutput(QStringLiteral("HDMI-1")));
        s.platform.confirmAnswer = false;
        QTest::mouseClick(button(s, "loadCalibrationButton"), Qt::LeftButton);
        QCOMPARE(s.platform.confirmations.size(), 1);
        QCOMPARE(s.platform.confirmations[0].text,
                 QStringLiteral("Load the calibration of Bluish into HDMI-1?\n\nThe change lasts until the next login "
                                "or until a calibration loader runs."));
        QCOMPARE(s.card.writes, 0);

        s.platform.confirmAnswer = true;
        QTest::mouseClick(button(s, "loadCalibrationButton"), Qt::LeftButton);
        VcgtTable table;
        QVERIFY(load(bluish, table));
        QVERIFY(s.card.ramps["HDMI-1"] == rampFromTable(table, 256));
        QCOMPARE(s.platform.messages.last().text,
                 QStringLiteral("HDMI-1 now holds the calibration of Bluish (read back: identical)."));

        QTest::mouseClick(button(s, "resetButton"), Qt::LeftButton);
        QVERIFY(s.card.ramps["HDMI-1"] == VideoRamp::identity(256));
        QCOMPARE(s.platform.messages.last().text,
                 QStringLiteral("HDMI-1 now holds the linear ramp (read back: identical)."));
    }

    void aCardThatKeepsItsRampIsReported()
    {
        Setup s;
        open(s);
        s.card.keepsOldRamp = true;
        QVERIFY(s.window->selectOutput(QStringLiteral("HDMI-1")));
        QTest::mouseClick(button(s, "resetButton"), Qt::LeftButton);
        // The identity was asked for and the card kept its own linear ramp,
        // which here is the identity too; a calibration is not.
        QTest::mouseClick(button(s, "loadCalibrationButton"), Qt::LeftButton);
        QCOMPARE(s.platform.messages.last().kind, MessageKind::Error);
        QCOMPARE(s.platform.messages.last().text,
                 QStringLiteral("Could not load the calibration of Bluish into HDMI-1."));
        QCOMPARE(s.platform.messages.last().details,
                 QStringLiteral("the video card kept another ramp (linear (the calibration is not loaded))"));
    }

    void refusedLoadingAndNoCardAreSaid()
    {
        Setup s;
        s.card.refusal = "the compositor owns the ramps";
        open(s);
        QVERIFY(!button(s, "loadCalibrationButton")->isEnabled());
        QVERIFY(!button(s, "resetButton")->isEnabled());
        QVERIFY(button(s, "showRampButton")->isEnabled());
        QVERIFY(s.window->findChild<QLabel*>(QStringLiteral("videoCardStatus"))
                    ->text()
                    .endsWith(QStringLiteral("loading is not possible here: the compositor owns the ramps")));

        FakePlatform none;
        MainDialog dialog(none);
        QTest::mouseClick(control(dialog, Control::VideoCard), Qt::LeftButton);
        QCOMPARE(dialog.videoCardWindow()->findChild<QLabel*>(QStringLiteral("videoCardStatus"))->text(),
                 QStringLiteral("cannot read the video card's calibration here: no X server (DISPLAY is not set)"));
        QCOMPARE(dialog.videoCardWindow()->findChild<QTreeWidget*>()->topLevelItemCount(), 0);
        QVERIFY(!dialog.videoCardWindow()->findChild<QPushButton*>(QStringLiteral("showRampButton"))->isEnabled());
    }

    void curvesOverlayTheSelectedRamp()
    {
        Setup s;
        open(s);
        QTest::mouseClick(control(*s.dialog, Control::Curves), Qt::LeftButton);
        QVERIFY(s.window->selectOutput(QStringLiteral("HDMI-1")));
        CurvePlot* plot = s.dialog->curvesWindow()->valuesPlot();
        plot->resize(640, 480);
        const QImage withOverlay = plot->grab().toImage();
        s.window->selectOutput(QStringLiteral("DP-1"));
        QVERIFY(s.window->selectOutput(QStringLiteral("HDMI-1")));
        emit s.window->selectedRampChanged(QStringLiteral("HDMI-1"), std::nullopt);
        const QImage without = plot->grab().toImage();
        QVERIFY(withOverlay != without);
    }
};

QTEST_MAIN(TestVideoCardWindow)
#include "video_card_window_test.moc"
