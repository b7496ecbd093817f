#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "cal_file.h"
#include "curves_window.h"
#include "dialog_helpers.h"
#include "failing_file_ops.h"
#include "fake_video_card.h"
#include "fake_platform.h"
#include "icc_builder.h"
#include "main_dialog.h"
#include "night_light.h"
#include "plot_mapping.h"
#include "video_card_window.h"

using namespace rampolo;
using namespace rampolo::testing;

namespace {

bool hasColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); y += 1)
        for (int x = 0; x < image.width(); x += 1)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// How the comparison with an output was made, and who reads the card
// afterwards.
enum Via { CompareWithAlone, CompareWithVideoCardOpen, SelectedInVideoCard };

// The dialog on the linear profile, the curves window comparing it with
// DP-1 (1024 entries, linear) as `via` says; `reread` reads the card
// again as the window that follows it does every 2 s.
struct OutputComparison {
    FakePlatform platform;
    FakeVideoCard card;
    std::unique_ptr<MainDialog> dialog;
    CurvesWindow* window = nullptr;
    Via via = CompareWithAlone;

    void reread()
    {
        if (via == CompareWithAlone)
            window->rereadOutput();
        else
            dialog->videoCardWindow()->refresh();
    }
};
// The dialog over a card with DP-1 (1024 entries) and HDMI-1 (256), showing
// `profile`.
void openDialog(OutputComparison& c, const std::filesystem::path& profile)
{
    c.card.addOutput("DP-1", 1024);
    c.card.addOutput("HDMI-1", 256);
    c.platform.videoCard = [&c] { return c.card.open(); };
    c.platform.openAnswers = {q(profile)};
    c.dialog = std::make_unique<MainDialog>(c.platform);
    QTest::mouseClick(control(*c.dialog, Control::SelectProfile), Qt::LeftButton);
}
void compareWithDp1(OutputComparison& c, const std::filesystem::path& profile, Via via)
{
    c.via = via;
    openDialog(c, profile);
    QTest::mouseClick(control(*c.dialog, Control::Curves), Qt::LeftButton);
    c.window = c.dialog->curvesWindow();
    if (via != SelectedInVideoCard)
        c.window->compareWithOutput(QStringLiteral("DP-1"));
    if (via != CompareWithAlone)
        QTest::mouseClick(control(*c.dialog, Control::VideoCard), Qt::LeftButton);
    if (via == SelectedInVideoCard) {
        QVERIFY(c.dialog->videoCardWindow()->selectOutput(QStringLiteral("HDMI-1")));
        QVERIFY(c.dialog->videoCardWindow()->selectOutput(QStringLiteral("DP-1")));
    }
    QCOMPARE(c.window->comparedOutput(), QStringLiteral("DP-1"));
    // The window reads the card itself only while nothing else does.
    QCOMPARE(c.window->rereadTimer()->isActive(), via == CompareWithAlone);
    QCOMPARE(c.window->rereadTimer()->interval(), 2000);
}

} // namespace

class TestCurves : public QObject {
    Q_OBJECT

    TempDir* dir = nullptr;
    std::filesystem::path linear, formula, noTag;

private slots:
    void initTestCase()
    {
        dir = new TempDir;
        linear = *dir / "Display 1.icc";
        writeFile(linear, profileWithVcgt(linearVcgt()));
        formula = *dir / "formula.icc";
        writeFile(formula, profileWithVcgt(vcgtFormula({2.5, 0, 1, 1, 0.25, 0.75, 1, 0, 1})));
        noTag = *dir / "notag.icc";
        writeFile(noTag, makeProfile({}));
    }
    void cleanupTestCase() { delete dir; }

    void mappingRoundTrips_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("px");
        QTest::addColumn<double>("py");
        // Area 510 x 200 at (50, 10): x 0..255 -> 50..560, y 0..65535 -> 210..10.
        QTest::newRow("origin") << 0.0 << 0.0 << 50.0 << 210.0;
        QTest::newRow("top right") << 255.0 << 65535.0 << 560.0 << 10.0;
        QTest::newRow("middle") << 127.5 << 32767.5 << 305.0 << 110.0;
        QTest::newRow("index 1") << 1.0 << 0.0 << 52.0 << 210.0;
    }
    void mappingRoundTrips()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, px);
        QFETCH(double, py);
        PlotMapping m{QRectF(50, 10, 510, 200), 0, 255, 0, 65535};
        QCOMPARE(m.xToPixel(x), px);
        QCOMPARE(m.yToPixel(y), py);
        QCOMPARE(m.xFromPixel(px), x);
        QCOMPARE(m.yFromPixel(py), y);
        QCOMPARE(m.indexAt(px), static_cast<int>(std::round(x)));
    }

    void indexIsClampedAndAxisRangeFitsTheData()
    {
        PlotMapping m{QRectF(50, 10, 510, 200), 0, 255, 0, 65535};
        QCOMPARE(m.indexAt(0), 0);
        QCOMPARE(m.indexAt(900), 255);
        const AxisRange r = AxisRange::around(1.93, 2.47);
        QVERIFY(r.min <= 1.93 && r.max >= 2.47);
        QVERIFY(r.max - r.min < 1.0);
        QCOMPARE(r.step, 0.2);
        const AxisRange flat = AxisRange::around(2.2, 2.2);
        QVERIFY(flat.min < 2.2 && flat.max > 2.2);
    }

    void windowFollowsLoads()
    {
        FakePlatform platform;
        platform.openAnswers = {q(linear), q(noTag), q(formula)};
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::Curves), Qt::LeftButton);
        CurvesWindow* window = dialog.curvesWindow();
        QVERIFY(window && window->isVisible());
        QVERIFY(!window->valuesPlot()->loaded());
        QVERIFY(!hasColour(window->valuesPlot()->grab().toImage(), QColor(250, 20, 20)));

        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QVERIFY(window->valuesPlot()->loaded());
        QVERIFY(window->windowTitle().endsWith(QStringLiteral("Display 1")));
        QVERIFY(hasColour(window->valuesPlot()->grab().toImage(), QColor(250, 20, 20)));
        QCOMPARE(window->valuesPlot()->hoverText(128),
                 QStringLiteral("Index 128\nRed 32896  gamma 2.20\nGreen 32896  gamma 2.20\nBlue 32896  gamma 2.20"));

        // A failed load leaves the window on the table still shown.
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QVERIFY(window->windowTitle().endsWith(QStringLiteral("Display 1")));
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QVERIFY(window->windowTitle().endsWith(QStringLiteral("formula")));
        QCOMPARE(window->valuesPlot()->hoverText(255).section('\n', 2, 2), QStringLiteral("Green 49151  gamma ---"));
    }

    void windowOpenedAfterALoadShowsTheTableOnShow()
    {
        FakePlatform platform;
        platform.openAnswers = {q(linear), q(noTag)};
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QTest::mouseClick(control(dialog, Control::Curves), Qt::LeftButton);
        QVERIFY(dialog.curvesWindow()->gammaPlot()->loaded());
        // Named after the profile whose table it plots, not the failed one.
        QVERIFY(dialog.curvesWindow()->windowTitle().endsWith(QStringLiteral("Display 1")));
    }

    void gammaAxisLeavesOutEntriesWithoutGamma()
    {
        FakePlatform platform;
        platform.openAnswers = {q(formula)};
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QTest::mouseClick(control(dialog, Control::Curves), Qt::LeftButton);
        const PlotMapping m = dialog.curvesWindow()->gammaPlot()->mapping();
        double lo = 1e9, hi = -1e9;
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                if (dialog.table().gamma(c, i) > 0) {
                    lo = std::min(lo, dialog.table().gamma(c, i));
                    hi = std::max(hi, dialog.table().gamma(c, i));
                }
        QVERIFY(m.yMin <= lo && m.yMax >= hi);
        QVERIFY(m.yMin > -100); // not the lowest value of entries without a gamma
    }

    void plotStaysReadableUnderADarkTheme()
    {
        const QPalette before = QApplication::palette();
        QPalette dark = before;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
        dark.setColor(QPalette::Text, QColor(240, 240, 240));
        QApplication::setPalette(dark);
        FakePlatform platform;
        platform.openAnswers = {q(linear)};
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QTest::mouseClick(control(dialog, Control::Curves), Qt::LeftButton);
        CurvePlot* plot = dialog.curvesWindow()->valuesPlot();
        plot->resize(640, 480);
        const QImage image = plot->grab().toImage();
        QApplication::setPalette(before);
        // The axis labels left of the plot: dark words on the white paper.
        int dark_pixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 60; ++x)
                dark_pixels += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
        QVERIFY2(dark_pixels > 50, qPrintable(QString::number(dark_pixels)));
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
    }

    void saveImageWritesAPng()
    {
        FakePlatform platform;
        TempDir out;
        platform.documents = q(out.path());
        platform.openAnswers = {q(linear)};
        platform.saveAnswers = {q(out / "curves.png")};
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QTest::mouseClick(control(dialog, Control::Curves), Qt::LeftButton);
        auto* save = dialog.curvesWindow()->findChild<QPushButton*>(QStringLiteral("saveImage"));
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(platform.saveRequests.last().initialName, QStringLiteral("VCGT_curves_Display 1"));
        QImage image(q(out / "curves.png"));
        QVERIFY(!image.isNull());
        QVERIFY(hasColour(image, QColor(36, 160, 255)));
    }

    void failedSaveImageSaysWhyAndKeepsTheOldFile()
    {
        FakePlatform platform;
        TempDir out;
        writeFile(out / "curves.png", {'o', 'l', 'd'});
        platform.openAnswers = {q(linear)};
        platform.saveAnswers = {q(out / "curves.png")};
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QTest::mouseClick(control(dialog, Control::Curves), Qt::LeftButton);
        static const FileOps diskFull = fileOpsWith(&FailingFileOps::diskFull);
        dialog.curvesWindow()->setFileOps(diskFull);
        QTest::mouseClick(dialog.curvesWindow()->findChild<QPushButton*>(QStringLiteral("saveImage")), Qt::LeftButton);
        QCOMPARE(platform.messages.size(), 1);
        QCOMPARE(platform.messages[0].kind, MessageKind::Error);
        QCOMPARE(platform.messages[0].text,
                 QStringLiteral("The image could not be exported, the file could not be written."));
        QCOMPARE(platform.messages[0].caption, QStringLiteral("VCGT"));
        QCOMPARE(platform.messages[0].details, QStringLiteral("No space left on device"));
        QVERIFY(readFile(out / "curves.png") == (Bytes{'o', 'l', 'd'}));
    }

    void compareWithAFileOrAnOutput()
    {
        FakePlatform platform;
        FakeVideoCard card;
        card.addOutput("DP-1", 1024);
        platform.videoCard = [&card] { return card.open(); };
        TempDir cal;
        // A second calibration 300 units above the linear one in green at
        // index 17, 400 below it in blue at 200.
        VcgtTable::Values values{};
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                values[256 * c + i] = static_cast<std::uint16_t>(i * 257 + (c == 1 && i == 17 ? 300 : 0) -
                                                                 (c == 2 && i == 200 ? 400 : 0));
        const std::string text = calibrationText(VcgtTable::fromValues(values), "bumped");
        writeFile(cal / "bumped.cal", Bytes(text.begin(), text.end()));
        platform.openAnswers = {q(linear), q(cal / "bumped.cal")};
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QTest::mouseClick(control(dialog, Control::Curves), Qt::LeftButton);
        CurvesWindow* window = dialog.curvesWindow();
        window->compareWithFile();
        QCOMPARE(platform.openRequests.last().filter.split(QStringLiteral(";;")).size(), 2);
        // Which way it subtracts, the largest difference as rampolo-cli diff
        // gives it, and each channel's with its sign, as the plot draws it.
        // The file is named by its name, its path in the tooltip.
        QCOMPARE(window->comparisonText(), QStringLiteral("Against bumped.cal: differs, largest difference 0.6 %\n"
                                                          "Differences: compared minus on show, in 16-bit units\n"
                                                          "red    largest      0  (0.0000) at   0, rms     0.0 (0.0000)\n"
                                                          "green  largest    300  (0.0046) at  17, rms    18.8 (0.0003)\n"
                                                          "blue   largest   -400 (-0.0061) at 200, rms    25.0 (0.0004)"));
        auto* figures = window->findChild<QLabel*>(QStringLiteral("comparisonFigures"));
        QVERIFY(figures->toolTip().startsWith(q(cal / "bumped.cal") + QLatin1Char('\n')));
        // The figures stand in columns as the label draws them, signs and
        // indexes of any width.
        QVERIFY(QFontInfo(figures->font()).fixedPitch());
        QVERIFY2(misalignedFigures(figures->text(), figures->font()).isEmpty(),
                 qPrintable(misalignedFigures(figures->text(), figures->font()).join(QLatin1Char('\n'))));
        CurvePlot* difference = window->differencePlot();
        difference->resize(640, 480);
        QVERIFY(difference->mapping().yMax >= 300);
        QVERIFY(hasColour(difference->grab().toImage(), QColor(20, 200, 90)));

        // The identity of the card's 1024-entry ramp is the linear table: identical.
        window->compareWithOutput(QStringLiteral("DP-1"));
        QCOMPARE(window->comparisonText().section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Against DP-1: identical, largest difference 0.0 %"));
        // An output that is gone: a box, the comparison kept.
        window->compareWithOutput(QStringLiteral("HDMI-9"));
        QCOMPARE(platform.messages.size(), 1);
        QCOMPARE(platform.messages[0].caption, QStringLiteral("Compare"));
        QVERIFY(window->comparisonText().startsWith(QStringLiteral("Against DP-1")));
    }

    void outputComparisonFollowsTheCard_data()
    {
        QTest::addColumn<int>("via");
        QTest::newRow("Compare with..., the curves window reading") << int(CompareWithAlone);
        QTest::newRow("Compare with..., the Video Card window reading") << int(CompareWithVideoCardOpen);
        QTest::newRow("selected in the Video Card window") << int(SelectedInVideoCard);
    }
    void outputComparisonFollowsTheCard()
    {
        QFETCH(int, via);
        OutputComparison c;
        compareWithDp1(c, linear, Via(via));
        QVERIFY(c.window->comparisonText().startsWith(QStringLiteral("Against DP-1: identical")));

        // Another program (xrandr --gamma, a night-light tool) changes the ramp.
        for (std::uint16_t& v : c.card.ramps["DP-1"].channels[Red])
            v = static_cast<std::uint16_t>(v / 2);
        c.reread();
        QVERIFY2(c.window->comparisonText().startsWith(QStringLiteral("Against DP-1: differs")),
                 qPrintable(c.window->comparisonText()));
        QCOMPARE(c.window->comparisonText().section(QLatin1Char('\n'), 2, 2),
                 QStringLiteral("red    largest -32768 (-0.5000) at 255, rms 18937.1 (0.2890)"));

        // Rampolo's own Reset to linear: the Video Card window reads the
        // card after loading; alone, the next reading finds it.
        if (via == CompareWithAlone) {
            c.card.ramps["DP-1"] = VideoRamp::identity(1024);
            c.reread();
        } else {
            QVERIFY(c.dialog->videoCardWindow()->selectOutput(QStringLiteral("DP-1")));
            QTest::mouseClick(c.dialog->videoCardWindow()->findChild<QPushButton*>(QStringLiteral("resetButton")),
                              Qt::LeftButton);
        }
        QVERIFY(c.window->comparisonText().startsWith(QStringLiteral("Against DP-1: identical")));

        // Closing the Video Card window hands the reading back to the curves window.
        if (via != CompareWithAlone) {
            c.dialog->videoCardWindow()->close();
            QVERIFY(c.window->rereadTimer()->isActive());
        }
        c.window->hide();
        QVERIFY(!c.window->rereadTimer()->isActive());
    }

    // DP-1 holds the calibration warmed by the keeper's night light: the
    // Difference tab says so, with the temperature the keeper reports,
    // rather than that the calibration is not loaded.
    void aNightLightOnlyDifferenceIsNamed()
    {
        OutputComparison c;
        c.platform.nightLight = display::NightLightReport{4242, "3400 K from now on", {{"DP-1", 3400, 3400}}};
        compareWithDp1(c, formula, CompareWithAlone);
        c.card.ramps["DP-1"] = withNightLight(rampFromTable(c.dialog->table(), 1024), 3400);
        c.reread();
        QCOMPARE(c.window->comparisonText().section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Against DP-1: the calibration with Rampolo's night light at 3400 K, largest "
                                "difference 47.6 %"));
        // A keeper that says another temperature, or none: the ramp is not
        // what it applies.
        for (const int kelvin : {4500, kNoNightLight}) {
            c.platform.nightLight->outputs[0].kelvin = kelvin;
            c.card.ramps["DP-1"].channels[Red][0] ^= 1; // a new reading
            c.reread();
            QVERIFY2(c.window->comparisonText().startsWith(QStringLiteral("Against DP-1: differs, largest difference")),
                     qPrintable(c.window->comparisonText()));
        }
    }

    void outputComparisonEndsWhenTheOutputGoes_data()
    {
        QTest::addColumn<int>("via");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("note");
        const QString gone = QStringLiteral("DP-1 is no longer connected: its comparison has ended.");
        const QString off = QStringLiteral("DP-1 was switched off: its comparison has ended.");
        const QString unreadable = QStringLiteral("DP-1's ramp cannot be read (BadMatch): its comparison has ended.");
        for (const auto& [via, name] :
             {std::pair(CompareWithAlone, "alone"), std::pair(CompareWithVideoCardOpen, "Video Card window open"),
              std::pair(SelectedInVideoCard, "selected in the Video Card window")}) {
            QTest::addRow("unplugged, %s", name) << int(via) << QStringLiteral("unplugged") << gone;
            QTest::addRow("switched off, %s", name) << int(via) << QStringLiteral("switched off") << off;
            QTest::addRow("unreadable, %s", name) << int(via) << QStringLiteral("unreadable") << unreadable;
        }
    }
    void outputComparisonEndsWhenTheOutputGoes()
    {
        QFETCH(int, via);
        QFETCH(QString, change);
        QFETCH(QString, note);
        OutputComparison c;
        compareWithDp1(c, linear, Via(via));
        if (change == QStringLiteral("unplugged"))
            c.card.list.erase(c.card.list.begin());
        else if (change == QStringLiteral("switched off"))
            c.card.list[0] = {"DP-1", 0, 0, {}, true};
        else
            c.card.readRefused["DP-1"] = "BadMatch";
        c.reread();
        QCOMPARE(c.window->comparisonNote(), note);
        QCOMPARE(c.window->comparedOutput(), QString());
        QCOMPARE(c.window->comparisonText(), QString());
        QVERIFY(!c.window->rereadTimer()->isActive());
        // The legend no longer names it: the plot is as without a comparison.
        CurvePlot* plot = c.window->valuesPlot();
        plot->resize(640, 480);
        const QImage ended = plot->grab().toImage();
        c.window->compareWithOutput(QStringLiteral("HDMI-1"));
        c.window->showOutputRamp({}, std::nullopt);
        QCOMPARE(plot->grab().toImage(), ended);
    }

    // A display server that stops answering for a while (kill -STOP, a
    // busy driver) says nothing of the output: the comparison stays and
    // follows the card again once the server answers.
    void outputComparisonOutlivesAServerThatDoesNotAnswer_data()
    {
        QTest::addColumn<int>("via");
        QTest::addColumn<int>("answered");
        for (const auto& [via, name] :
             {std::pair(CompareWithAlone, "alone"), std::pair(CompareWithVideoCardOpen, "Video Card window open"),
              std::pair(SelectedInVideoCard, "selected in the Video Card window")}) {
            QTest::addRow("silent at the listing, %s", name) << int(via) << 0;
            QTest::addRow("silent after the listing, %s", name) << int(via) << 1;
        }
    }
    void outputComparisonOutlivesAServerThatDoesNotAnswer()
    {
        QFETCH(int, via);
        QFETCH(int, answered);
        OutputComparison c;
        compareWithDp1(c, linear, Via(via));
        const QString before = c.window->comparisonText();
        for (int k = 0; k < 3; ++k) {
            c.card.goneAfter = c.card.requests + answered;
            c.reread();
        }
        QCOMPARE(c.window->comparedOutput(), QStringLiteral("DP-1"));
        QCOMPARE(c.window->comparisonText(), before);
        // Alone, the window says why it shows the last reading; the Video
        // Card window's list says so beside it.
        QCOMPARE(c.window->comparisonNote(),
                 via == CompareWithAlone ? QStringLiteral("DP-1 cannot be read now (the X server went away): the "
                                                          "comparison stays and goes on when the display server answers.")
                                         : QString());
        QCOMPARE(c.window->rereadTimer()->isActive(), via == CompareWithAlone);

        c.card.goneAfter.reset();
        for (std::uint16_t& v : c.card.ramps["DP-1"].channels[Red])
            v = static_cast<std::uint16_t>(v / 2);
        c.reread();
        QVERIFY2(c.window->comparisonText().startsWith(QStringLiteral("Against DP-1: differs")),
                 qPrintable(c.window->comparisonText()));
        QCOMPARE(c.window->comparisonNote(), QString());
    }

    // The Video Card window opens with an output selected: the curves
    // window shows that one, or keeps the output it compares with already;
    // opened later, it shows the one selected.
    void theVideoCardWindowsSelectionIsShownFromTheStart()
    {
        for (const bool comparing : {false, true}) {
            OutputComparison c;
            openDialog(c, linear);
            QTest::mouseClick(control(*c.dialog, Control::Curves), Qt::LeftButton);
            CurvesWindow* window = c.dialog->curvesWindow();
            if (comparing)
                window->compareWithOutput(QStringLiteral("HDMI-1"));
            QTest::mouseClick(control(*c.dialog, Control::VideoCard), Qt::LeftButton);
            const QString expected = comparing ? QStringLiteral("HDMI-1") : QStringLiteral("DP-1");
            QCOMPARE(window->comparedOutput(), expected);
            QCOMPARE(c.dialog->videoCardWindow()->selected()->output.name, expected.toStdString());
        }
        OutputComparison c;
        openDialog(c, linear);
        QTest::mouseClick(control(*c.dialog, Control::VideoCard), Qt::LeftButton);
        QTest::mouseClick(control(*c.dialog, Control::Curves), Qt::LeftButton);
        QCOMPARE(c.dialog->curvesWindow()->comparedOutput(), QStringLiteral("DP-1"));
    }

    void fileComparisonStaysAsChosen()
    {
        OutputComparison c;
        compareWithDp1(c, linear, CompareWithVideoCardOpen);
        TempDir cal;
        const std::string text = calibrationText(linearTable(), "flat");
        writeFile(cal / "flat.cal", Bytes(text.begin(), text.end()));
        c.platform.openAnswers = {q(cal / "flat.cal")};
        c.window->compareWithFile();
        const QString before = c.window->comparisonText();
        QVERIFY(before.startsWith(QStringLiteral("Against flat.cal: identical")));
        c.card.ramps["DP-1"].channels[Blue][3] = 60000;
        c.dialog->videoCardWindow()->refresh();
        c.card.list.clear();
        c.dialog->videoCardWindow()->refresh();
        QCOMPARE(c.window->comparisonText(), before);
        QCOMPARE(c.window->comparisonNote(), QString());
        // Clicking a row of the Video Card window does not replace it either.
        c.card.addOutput("DP-1", 1024);
        c.card.addOutput("HDMI-1", 256);
        c.dialog->videoCardWindow()->refresh();
        QVERIFY(c.dialog->videoCardWindow()->selectOutput(QStringLiteral("HDMI-1")));
        QVERIFY(c.dialog->videoCardWindow()->selectOutput(QStringLiteral("DP-1")));
        QCOMPARE(c.window->comparisonText(), before);
        QCOMPARE(c.window->comparedOutput(), QString());
        c.dialog->videoCardWindow()->close();
        QVERIFY(!c.window->rereadTimer()->isActive());
    }

    // Each button has its own Alt+letter, and Tab goes from the tabs to
    // the buttons from left to right.
    void buttonsHaveMnemonicsAndTabFollowsTheLayout()
    {
        FakePlatform platform;
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::Curves), Qt::LeftButton);
        CurvesWindow* window = dialog.curvesWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY2(mnemonicFaults(*window).isEmpty(), qPrintable(mnemonicFaults(*window).join(QStringLiteral("; "))));
        QVERIFY2(tabOrderFaults(*window).isEmpty(), qPrintable(tabOrderFaults(*window).join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestCurves)
#include "curves_test.moc"
