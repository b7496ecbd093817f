// The Video Card window over a card of our own, driven as a user would.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QTextLayout>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <sstream>

#include "cal_file.h"
#include "cli.h"
#include "curves_window.h"
#include "dialog_helpers.h"
#include "fake_platform.h"
#include "fake_video_card.h"
#include "icc_builder.h"
#include "login_start_files.h"
#include "main_dialog.h"
#include "monitor_assignments.h"
#include "night_light_report.h"
#include "night_light_settings.h"
#include "qt_platform.h"
#include "video_card_night_light.h"
#include "video_card_window.h"

using namespace rampolo;
using namespace rampolo::testing;

// Opens the Video Card window from a real MainDialog and clicks, types and selects in it, over a
// FakeVideoCard that holds ramps in memory and a FakePlatform that answers file choosers and
// questions and records messages. Most slots call open() on a Setup, change the card or the
// platform, and then look at the list, the labels, the recorded boxes or the files written. A
// change made after open() shows only at the window's next reading, so slots call refresh() or
// wait for its timer. Settings files outlive a slot, so slots that write them also remove them.
class TestVideoCardWindow : public QObject {
    Q_OBJECT

    TempDir* dir = nullptr;
    // Path of the sample profile, set in initTestCase; open() uses it as the loaded profile and
    // also as DP-1's assigned one.
    std::filesystem::path bluish;

    // The order of the members matters: they are destroyed from the last to the first, so the
    // dialog goes before the platform and the card it works with. The window pointer owns nothing,
    // as the dialog hands it out. The platform holds a lambda that refers to this very object, so
    // a Setup has to stay where it was made.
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
        // The 256 entries of the profile are spread over the output's 1024, the same conversion
        // the window's verdict has to allow for; this is why DP-1 starts out identical to its
        // profile.
        s.card.ramps["DP-1"] = rampFromTable(table, 1024);
        s.card.profiles["DP-1"] = {"colord", bluish.string(), {}, false};
        // The card is handed out by reference to the Setup, so whatever a test later changes in
        // s.card is what the window finds at its next reading.
        s.platform.videoCard = [&s] { return s.card.open(); };
        s.platform.openAnswers = {q(bluish)};
        s.dialog = std::make_unique<MainDialog>(s.platform);
        // The profile comes first, answered from openAnswers, so that the window already has
        // something to compare with and load when it opens. Tests of the state without a profile
        // therefore build their own dialog.
        QTest::mouseClick(control(*s.dialog, Control::SelectProfile), Qt::LeftButton);
        QTest::mouseClick(control(*s.dialog, Control::VideoCard), Qt::LeftButton);
        s.window = s.dialog->videoCardWindow();
        QVERIFY(s.window);
    }

    // Where keep --install puts the keeper's start at login for this test
    // (a systemd unit and an autostart entry; Windows: the Startup folder's
    // shortcut), as the window itself finds them.
    static QStringList loginFiles()
    {
        display::LoginStart files;
        std::string reason;
        // When the system has no place for these files the list is empty, so callers use value(0)
        // or check the size before indexing.
        if (!display::loginStartFiles(files, reason))
            return {};
        QStringList paths;
        // The order is relied on: the tests take index 0 for the unit and index 1, where there is
        // one, for the autostart entry.
        for (const std::filesystem::path& f : files.all())
            paths << QString::fromStdU16String(f.u16string());
        return paths;
    }

    // Looks the button up by its object name. A misspelt or renamed one gives a null pointer, so
    // the names here have to change together with the window's.
    QPushButton* button(Setup& s, const char* name) { return s.window->findChild<QPushButton*>(QLatin1String(name)); }

    // The night light's settings file, removed: each test starts with none.
    static std::filesystem::path freshNightLightFile()
    {
        // The path comes from the program's own function, so that the tests, the window and the
        // command all look at one file. Without a path no later check would mean anything, so the
        // run is aborted.
        std::filesystem::path file;
        std::string reason;
        if (!display::nightLightSettingsFile(file, reason))
            qFatal("%s", reason.c_str());
        // Removing a file that is not there is no error, so this also serves the first test.
        std::filesystem::remove(file);
        return file;
    }
    static QString fileText(const std::filesystem::path& file)
    {
        const Bytes bytes = readFile(file);
        return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    static QString nightLightState(Setup& s)
    {
        return s.window->findChild<QLabel*>(QStringLiteral("nightLightState"))->text();
    }
    // Types `text` over the temperature, as a person does, and leaves the box.
    static void typeTemperature(Setup& s, const QString& text)
    {
        // Real key presses go through the spin box's validator, which setValue() would bypass.
        // Selecting all first makes the text replace the old value, and the Tab at the end takes
        // the focus away, which makes the box settle unfinished text.
        auto* kelvin = s.window->findChild<QSpinBox*>(QStringLiteral("nightLightTemperature"));
        kelvin->selectAll();
        QTest::keyClicks(kelvin, text);
        QTest::keyClick(kelvin, Qt::Key_Tab);
    }

private slots:
    void initTestCase()
    {
        // Made here and deleted in cleanupTestCase, so it lasts through all the slots. The
        // environment is pointed into it before a window is opened.
        dir = new TempDir;
        bluish = std::filesystem::path(RAMPOLO_SOURCE_DIR) / "res/samples/Bluish.icc";
        // Rampolo's assignments and the keeper's files at login, of this test alone.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(q(*dir / "config")));
#ifdef _WIN32
        qputenv("APPDATA", q(*dir / "config").toLocal8Bit());
#endif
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
        // Columns are checked by number throughout: 0 is the output, 1 its entries, 2 the verdict,
        // 3 the keeper's state, 4 the profile and 5 where it was found. A column added in between
        // shifts the indexes in many tests.
        QCOMPARE(dp->text(2), QStringLiteral("identical"));
        QCOMPARE(dp->text(4), QStringLiteral("Bluish.icc"));
        QCOMPARE(dp->text(5), QStringLiteral("colord"));
        QTreeWidgetItem* hdmi = list->topLevelItem(1);
        QCOMPARE(hdmi->text(2), QStringLiteral("linear, no profile assigned"));
        QCOMPARE(hdmi->text(4), QStringLiteral("none"));
        // Read again every 2 s while open, not while hidden.
        s.window->show();
        QVERIFY(s.window->refreshTimer()->isActive());
        QCOMPARE(s.window->refreshTimer()->interval(), 2000);
        // One red entry at zero is enough to break the linear ramp. refresh() is not called, so
        // only the timer can bring the new verdict; the 5 s limit leaves room for two of its 2 s
        // periods.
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
        // Selecting the output comes before the click, as the buttons act on the selected row.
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
        // Only the name proposed in the save request is looked at, which has to follow the output
        // now on show and not the profile opened before.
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
        // HDMI-1 is linear and ends at 65535, so a red difference of 19840 at entry 255 means that
        // Bluish ends at 45695; 19840 / 65535 gives the 0.3027. Only the start of the text is
        // compared, the figures of the other channels come after it.
        QVERIFY2(s.platform.messages[0].text.startsWith(
                     QStringLiteral("HDMI-1 against Bluish.icc: linear (the calibration is not loaded)\n\nred    largest "
                                    "19840 (0.3027) at 255")),
                 qPrintable(s.platform.messages[0].text));
        // The box belongs to the Video Card window and not to the main dialog, so it stands over
        // the window the user clicked in.
        QCOMPARE(s.platform.messages[0].owner, s.window);
    }

    void loadAsksThenLoadsAndReadsBack()
    {
        Setup s;
        open(s);
        QVERIFY(s.window->selectOutput(QStringLiteral("HDMI-1")));
        // Refusing first shows that the question really guards the card: the count of writes must
        // still be 0 before the answer is changed to yes.
        s.platform.confirmAnswer = false;
        QTest::mouseClick(button(s, "loadCalibrationButton"), Qt::LeftButton);
        QCOMPARE(s.platform.confirmations.size(), 1);
        QCOMPARE(s.platform.confirmations[0].text,
                 QStringLiteral("Load the calibration of Bluish.icc into HDMI-1?\n\nThe change lasts until the next login "
                                "or until a calibration loader runs."));
        QCOMPARE(s.card.writes, 0);

        s.platform.confirmAnswer = true;
        QTest::mouseClick(button(s, "loadCalibrationButton"), Qt::LeftButton);
        VcgtTable table;
        QVERIFY(load(bluish, table));
        // The ramp is compared with the profile's table converted to this output's own 256
        // entries, not with DP-1's 1024.
        QVERIFY(s.card.ramps["HDMI-1"] == rampFromTable(table, 256));
        QCOMPARE(s.platform.messages.last().text,
                 QStringLiteral("HDMI-1 now holds the calibration of Bluish.icc: read back identical."));

        // Resetting asks as well, and the yes given above still stands. After it the card holds
        // the linear ramp, so the next loading starts from a known state.
        QTest::mouseClick(button(s, "resetButton"), Qt::LeftButton);
        QVERIFY(s.card.ramps["HDMI-1"] == VideoRamp::identity(256));
        QCOMPARE(s.platform.messages.last().text,
                 QStringLiteral("HDMI-1 now holds the linear ramp: read back identical."));

        // A card that keeps 8 bits of each value (Windows' GDI under Wine)
        // holds the calibration within 1/255, and the box says so.
        s.card.keepsBits = 8;
        QTest::mouseClick(button(s, "loadCalibrationButton"), Qt::LeftButton);
        QCOMPARE(s.platform.messages.last().text,
                 QStringLiteral("HDMI-1 now holds the calibration of Bluish.icc: read back within 1/255 (held to 8 "
                                "bits)."));
    }

    // While a keeper keeps an output's assigned profile, what is loaded by
    // hand lasts seconds: the question says so, for that output only.
    void loadingWhileAKeeperKeepsSaysItWillNotLast()
    {
        Setup s;
        s.platform.keeper = RunningKeeper{4242, QDateTime::currentDateTime()};
        open(s);
        // Every question is refused here, as only its wording matters; the ramps stay as open()
        // left them for both outputs.
        s.platform.confirmAnswer = false;
        QVERIFY(s.window->selectOutput(QStringLiteral("DP-1")));
        QTest::mouseClick(button(s, "resetButton"), Qt::LeftButton);
        QCOMPARE(s.platform.confirmations.last().text,
                 QStringLiteral("Load the linear ramp into DP-1?\n\nThe calibration keeper (process 4242) keeps DP-1's "
                                "assigned profile loaded: it loads it again at its next check, within seconds."));
        QVERIFY(s.window->selectOutput(QStringLiteral("HDMI-1"))); // no profile: nothing to keep
        QTest::mouseClick(button(s, "resetButton"), Qt::LeftButton);
        QVERIFY(s.platform.confirmations.last().text.endsWith(
            QStringLiteral("lasts until the next login or until a calibration loader runs.")));
    }

    void aCardThatKeepsItsRampIsReported()
    {
        Setup s;
        open(s);
        // Set after open(), so that the starting ramps are in place. From here the fake holds on
        // to its ramp whatever is written, and only the reading back can tell the window so.
        s.card.keepsOldRamp = true;
        QVERIFY(s.window->selectOutput(QStringLiteral("HDMI-1")));
        QTest::mouseClick(button(s, "resetButton"), Qt::LeftButton);
        // The identity was asked for and the card kept its own linear ramp,
        // which here is the identity too; a calibration is not.
        QTest::mouseClick(button(s, "loadCalibrationButton"), Qt::LeftButton);
        QCOMPARE(s.platform.messages.last().kind, MessageKind::Error);
        QCOMPARE(s.platform.messages.last().text,
                 QStringLiteral("Could not load the calibration of Bluish.icc into HDMI-1."));
        QCOMPARE(s.platform.messages.last().details,
                 QStringLiteral("the video card kept another ramp (linear (the calibration is not loaded))"));
    }

    void refusedLoadingAndNoCardAreSaid()
    {
        Setup s;
        // Given before open(), so the window knows of the refusal from its first reading. Reading
        // is not refused, which is why Show stays enabled while both loading buttons are grey.
        s.card.refusal = "the compositor owns the ramps";
        open(s);
        QVERIFY(!button(s, "loadCalibrationButton")->isEnabled());
        QVERIFY(!button(s, "resetButton")->isEnabled());
        QVERIFY(button(s, "showRampButton")->isEnabled());
        QVERIFY(s.window->findChild<QLabel*>(QStringLiteral("videoCardStatus"))
                    ->text()
                    .endsWith(QStringLiteral("loading is not possible here: the compositor owns the ramps")));

        // This platform has no videoCard function set, so opening the card fails. The window still
        // opens, with an empty list and the reason in its status line.
        FakePlatform none;
        MainDialog dialog(none);
        QTest::mouseClick(control(dialog, Control::VideoCard), Qt::LeftButton);
        QCOMPARE(dialog.videoCardWindow()->findChild<QLabel*>(QStringLiteral("videoCardStatus"))->text(),
                 QStringLiteral("cannot read the video card's calibration here: no X server (DISPLAY is not set)"));
        QCOMPARE(dialog.videoCardWindow()->findChild<QTreeWidget*>()->topLevelItemCount(), 0);
        QVERIFY(!dialog.videoCardWindow()->findChild<QPushButton*>(QStringLiteral("showRampButton"))->isEnabled());
    }

    // Widths are set once, at the first reading, within the screen: a
    // longer text later is cut short, whole in its tooltip, and the window
    // keeps its size.
    void columnsAreFittedOnceAndLongTextsCut()
    {
        Setup s;
        // A file name of 150 letters before the first reading, so that the fitting has to hold one
        // column back to stay within the screen.
        s.card.profiles["HDMI-1"] = {"colord", "/usr/share/color/icc/" + std::string(150, 'p') + ".icc", {}, false};
        open(s);
        auto* list = s.window->findChild<QTreeWidget*>(QStringLiteral("outputList"));
        s.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.window));
        auto widths = [list] {
            QList<int> w;
            // The last column is left out of this comparison; it is measured by itself below.
            for (int c = 0; c < list->columnCount() - 1; ++c)
                w << list->columnWidth(c);
            return w;
        };
        const QList<int> fitted = widths();
        const QSize size = s.window->size();
        QVERIFY(size.width() <= s.window->screen()->availableGeometry().width());
        // "Found in" is in sight, whole, however long the file's name.
        const int last = list->columnCount() - 1;
        // The width needed is the largest of the header's own hint and the text of each row. Added
        // to the column's left edge, it has to end within the viewport, or a horizontal scroll
        // would be needed to read it.
        int foundIn = list->header()->sectionSizeHint(last);
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            foundIn = std::max(foundIn, list->fontMetrics().horizontalAdvance(list->topLevelItem(row)->text(last)));
        QVERIFY2(list->header()->sectionViewportPosition(last) + foundIn <= list->viewport()->width(),
                 qPrintable(QStringLiteral("%1 + %2 > %3")
                                .arg(list->header()->sectionViewportPosition(last))
                                .arg(foundIn)
                                .arg(list->viewport()->width())));
        QVERIFY(list->topLevelItem(1)->toolTip(4).startsWith(
            QDir::toNativeSeparators(QString::fromStdString(s.card.profiles["HDMI-1"].path))));

        // Longer texts at later readings: the same widths, the same window.
        const QString longName = QStringLiteral("DisplayPort-10-with-a-name-longer-than-any-column-is-made-for");
        s.card.addOutput(longName.toStdString(), 256);
        s.card.ramps["HDMI-1"].channels[Red][100] = 0;
        // Three readings and not one, so that a width creeping up a little each time would show as
        // well.
        for (int k = 0; k < 3; ++k)
            s.window->refresh();
        QCOMPARE(widths(), fitted);
        QCOMPARE(s.window->size(), size);
        QCOMPARE(list->topLevelItem(2)->text(0), longName);
        QCOMPARE(list->topLevelItem(2)->toolTip(0), longName);
        // A cell whose text fits has no tooltip, so a tooltip on the name is the sign that it was
        // cut.
        QCOMPARE(list->topLevelItem(0)->toolTip(0), QString());
    }

    // Covers a profile that has no path: the list names it by where it was found, its description
    // goes to the tooltip, and the button for the assigned profile loads from the bytes alone.
    void assignedProfileIsShownByItsDescriptionAndLoaded()
    {
        Setup s;
        // HDMI-1's profile exists only as the bytes of an X property.
        const Bytes warm =
            makeProfile({{0x76636774, standardVcgt([](int c, int i) { return i * (c == 2 ? 200 : 257); })},
                         {0x64657363, descTag("Studio monitor, D50")}});
        // The third field carries the profile itself and the path beside it is left blank. The
        // table rises by 257 an entry, to 65535 at 255, but by 200 in channel 2, to 51000, so it
        // differs from both Bluish and the linear ramp.
        s.card.profiles["HDMI-1"] = {"RandR output property _ICC_PROFILE", "", warm, false};
        open(s);
        auto* list = s.window->findChild<QTreeWidget*>(QStringLiteral("outputList"));
        QCOMPARE(list->topLevelItem(1)->text(4), QStringLiteral("(in the X property)"));
        QCOMPARE(list->topLevelItem(1)->toolTip(4), QStringLiteral("Description: Studio monitor, D50"));
        QCOMPARE(list->topLevelItem(1)->text(5), QStringLiteral("RandR output property _ICC_PROFILE"));

        QVERIFY(s.window->selectOutput(QStringLiteral("HDMI-1")));
        QPushButton* loadAssigned = button(s, "loadAssignedButton");
        QVERIFY(loadAssigned->isEnabled());
        QTest::mouseClick(loadAssigned, Qt::LeftButton);
        QCOMPARE(s.platform.confirmations.last().text,
                 QStringLiteral("Load the calibration in the X property into HDMI-1?\n\nThe change lasts until "
                                "the next login or until a calibration loader runs."));
        // The expected ramp is made again from the same formula and not from the profile open in
        // the main window, so loading Bluish by mistake would fail here.
        QVERIFY(s.card.ramps["HDMI-1"] ==
                rampFromTable(tableOf(standardVcgt([](int c, int i) { return i * (c == 2 ? 200 : 257); })), 256));
        // The new verdict is there straight after the loading, though the test called no
        // refresh().
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("identical"));
    }

    // A profile is named by its file's name wherever the window names it,
    // though its description says otherwise; the description and the path
    // are in the tooltip.
    void aProfileIsNamedByItsFile()
    {
        const std::filesystem::path office = *dir / "Office DELL U2415.icc";
        // The table goes up by 250 an entry, to 63750 at 255. The description is chosen to
        // contradict the file's name, so a text built from the wrong one of the two is caught.
        writeFile(office, makeProfile({{0x76636774, standardVcgt([](int, int i) { return i * 250; })},
                                       {0x64657363, descTag("sRGB")}}));
        Setup s;
        s.card.profiles["HDMI-1"] = {"colord", office.string(), {}, false};
        open(s);
        auto* list = s.window->findChild<QTreeWidget*>(QStringLiteral("outputList"));
        QCOMPARE(list->topLevelItem(1)->text(4), QStringLiteral("Office DELL U2415.icc"));
        QCOMPARE(list->topLevelItem(1)->toolTip(4), QDir::toNativeSeparators(q(office)) + QStringLiteral("\nDescription: sRGB"));
        QVERIFY(s.window->selectOutput(QStringLiteral("HDMI-1")));
        s.platform.confirmAnswer = false;
        QTest::mouseClick(button(s, "loadAssignedButton"), Qt::LeftButton);
        QVERIFY2(s.platform.confirmations.last().text.startsWith(
                     QStringLiteral("Load the calibration of Office DELL U2415.icc into HDMI-1?")),
                 qPrintable(s.platform.confirmations.last().text));
    }

    // Its monitor keeps its profile while the output is switched off.
    void aSwitchedOffOutputShowsItsMonitorsProfile()
    {
        Setup s;
        open(s);
        // Added after open(), so it becomes the third row, index 2, behind the two outputs that
        // open() made.
        s.card.addSwitchedOff("HDMI-2");
        s.card.profiles["HDMI-2"] = {"colord", bluish.string(), {}, false};
        s.window->refresh();
        QTreeWidgetItem* off = s.window->findChild<QTreeWidget*>(QStringLiteral("outputList"))->topLevelItem(2);
        QCOMPARE(off->text(2), QStringLiteral("switched off"));
        QCOMPARE(off->text(4), QStringLiteral("Bluish.icc"));
        QVERIFY2(off->toolTip(4).startsWith(QDir::toNativeSeparators(q(bluish)) + QStringLiteral("\nDescription: ")),
                 qPrintable(off->toolTip(4)));
        QCOMPARE(off->text(5), QStringLiteral("colord"));
    }

    // rampolo-cli keep --install or --uninstall run in a terminal while the
    // window is open: the box follows at the next reading.
    void keepAtLoginFollowsWhatIsDoneElsewhere()
    {
        Setup s;
        open(s);
        auto* box = s.window->findChild<QCheckBox*>(QStringLiteral("keepAtLogin"));
        QVERIFY(!box->isChecked());
        // value(0) gives a blank string where there are no login files, while operator[] would be
        // out of range on an empty list.
        const QString unit = loginFiles().value(0);
        // The file exists only in the fake platform's list, nothing is written to disk. That is
        // enough, because the window asks the platform which files exist.
        s.platform.existingFiles << unit;
        s.window->refresh();
        QVERIFY(box->isChecked());
        s.platform.existingFiles.removeAll(unit);
        s.window->refresh();
        QVERIFY(!box->isChecked());
        // Ticking the box from a reading must not count as the user's click, or the window would
        // run the tool in answer to what the tool has just done elsewhere.
        QVERIFY(s.platform.cliRuns.isEmpty());
    }

    // A display server that stops answering for a while empties the list
    // and says why; once it answers, the output selected before is again.
    void aServerThatDoesNotAnswerLeavesTheSelection()
    {
        Setup s;
        open(s);
        QVERIFY(s.window->selectOutput(QStringLiteral("HDMI-1")));
        // The limit is set to the number of requests already answered, so the very next one fails;
        // a fixed number would depend on how many readings open() makes.
        s.card.goneAfter = s.card.requests;
        s.window->refresh();
        QCOMPARE(s.window->selected(), nullptr);
        QCOMPARE(s.window->findChild<QLabel*>(QStringLiteral("videoCardStatus"))->text(),
                 QStringLiteral("cannot read the video card's calibration here: the X server went away"));
        s.card.goneAfter.reset();
        s.window->refresh();
        QVERIFY(s.window->selected());
        // The rows were emptied and made anew in between, so the selection has to be found again
        // by the output's name and not by an item kept from before.
        QCOMPARE(s.window->selected()->output.name, std::string("HDMI-1"));
    }

    void everyButtonHasItsOwnMnemonic()
    {
        Setup s;
        open(s);
        // The helper returns one text for each fault it finds, so an empty list passes and a
        // failure prints them all.
        QVERIFY2(mnemonicFaults(*s.window).isEmpty(), qPrintable(mnemonicFaults(*s.window).join(QStringLiteral("; "))));
    }

    // Tab goes down the window as it is laid out: the list, the check box
    // below it, then the buttons from left to right.
    void tabFollowsTheLayout()
    {
        Setup s;
        open(s);
        s.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.window));
        QVERIFY2(tabOrderFaults(*s.window).isEmpty(), qPrintable(tabOrderFaults(*s.window).join(QStringLiteral("; "))));
    }

    void greyedOutButtonsSayWhy()
    {
        // open() is not used, since it loads a profile first. Here one output without an assigned
        // profile and a main dialog with nothing opened give each of the buttons its reason to be
        // grey.
        FakeVideoCard card;
        card.addOutput("DP-1", 256);
        FakePlatform platform;
        platform.videoCard = [&card] { return card.open(); };
        platform.openAnswers = {q(bluish)};
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::VideoCard), Qt::LeftButton);
        VideoCardWindow* window = dialog.videoCardWindow();
        auto* compare = window->findChild<QPushButton*>(QStringLiteral("compareButton"));
        auto* loadProfile = window->findChild<QPushButton*>(QStringLiteral("loadCalibrationButton"));
        auto* loadAssigned = window->findChild<QPushButton*>(QStringLiteral("loadAssignedButton"));
        const QString noProfile = QStringLiteral(
            "No profile is open: choose one with Select Profile in the main window to compare with or load it.");
        for (QPushButton* b : {compare, loadProfile}) {
            QVERIFY(!b->isEnabled());
            QCOMPARE(b->toolTip(), noProfile);
        }
        QVERIFY(!loadAssigned->isEnabled());
        QCOMPARE(loadAssigned->toolTip(),
                 QStringLiteral("No profile is assigned to this output, or it cannot be read."));
        // A profile opened in the main window: both work at once.
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        // The test calls no refresh() after the profile is chosen: the buttons and their tooltips
        // have to follow the main window by themselves.
        for (QPushButton* b : {compare, loadProfile}) {
            QVERIFY(b->isEnabled());
            QCOMPARE(b->toolTip(), QString());
        }
    }

    void keeperAndMonitorAreShownForEachOutput_data()
    {
        QTest::addColumn<QDateTime>("since");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("nothingToKeep");
        const QString nothing = QStringLiteral("nothing to keep (no profile)");
        // An invalid time stands for no keeper running, and the slot then leaves the platform's
        // keeper unset. A start today is shown by its time alone, one on another day with the date
        // before it.
        QTest::newRow("no keeper") << QDateTime() << QStringLiteral("no keeper runs")
                                   << QStringLiteral("no keeper runs");
        QTest::newRow("a keeper since today")
            << QDateTime(QDate::currentDate(), QTime(9, 30)) << QStringLiteral("since 09:30 (process 4242)") << nothing;
        QTest::newRow("a keeper since an earlier day")
            << QDateTime(QDate(2025, 1, 2), QTime(23, 5)) << QStringLiteral("since 2025-01-02 23:05 (process 4242)")
            << nothing;
    }
    void keeperAndMonitorAreShownForEachOutput()
    {
        QFETCH(QDateTime, since);
        QFETCH(QString, kept);
        QFETCH(QString, nothingToKeep);
        Setup s;
        if (since.isValid())
            s.platform.keeper = RunningKeeper{4242, since};
        open(s);
        s.card.addSwitchedOff("HDMI-2");
        // The monitor's name is set after open(), so it appears only through the refresh() below;
        // the list then puts it in brackets behind the output's name.
        s.card.list[0].monitorName = "DELL U2415";
        s.window->refresh();
        auto* list = s.window->findChild<QTreeWidget*>(QStringLiteral("outputList"));
        QCOMPARE(list->headerItem()->text(3), QStringLiteral("Kept loaded"));
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("DP-1 (DELL U2415)"));
        QCOMPARE(list->topLevelItem(0)->text(3), kept);
        // HDMI-1 has no profile; HDMI-2 is switched off.
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("HDMI-1"));
        QCOMPARE(list->topLevelItem(1)->text(3), nothingToKeep);
        // A switched-off output has a blank state, even in the rows where a keeper runs.
        QCOMPARE(list->topLevelItem(2)->text(3), QString());
    }

    // Where a ramp lasts only while its holder runs (wlroots), the column
    // says who holds each output; the keeper, when it is the holder.
    void theHolderIsShownWhereRampsLastWithIt()
    {
        Setup s;
        s.platform.keeper = RunningKeeper{4242, QDateTime(QDate::currentDate(), QTime(9, 30))};
        open(s);
        // DP-1 is held by Rampolo and a keeper runs, so the keeper's own text is shown. HDMI-1 has
        // no profile, yet its holder is told instead of there being nothing to keep. With the
        // keeper gone, the same holder of DP-1 reads as Rampolo.
        s.card.list[0].holder = display::RampHolder::Rampolo;
        s.card.list[1].holder = display::RampHolder::AnotherProgram;
        s.window->refresh();
        auto* list = s.window->findChild<QTreeWidget*>(QStringLiteral("outputList"));
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("since 09:30 (process 4242)"));
        QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("held by another program"));
        s.platform.keeper.reset();
        s.card.list[1].holder = display::RampHolder::Nobody;
        s.window->refresh();
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("held by Rampolo"));
        QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("not held"));
    }

    void keepAtLoginRunsTheToolAndFollowsItsFiles_data()
    {
        QTest::addColumn<int>("fileBefore"); // which of loginFiles() exists before, -1 none
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<bool>("checkedAfter");
        QTest::addColumn<QString>("result");
        const int unit = 0;
        const int autostart = 1; // none on Windows
        // The fields are the file present before, the tool's exit status, the arguments expected,
        // the box afterwards and the line beneath it. The refused row starts like the installed
        // one and differs in the status alone.
        QTest::newRow("installed") << -1 << 0 << QStringLiteral("keep --install") << true
                                   << QStringLiteral("rampolo-cli keep --install: said");
        QTest::newRow("refused") << -1 << 1 << QStringLiteral("keep --install") << false
                                 << QStringLiteral("rampolo-cli keep --install failed (exit status 1): said");
        QTest::newRow("uninstalled") << unit << 0 << QStringLiteral("keep --uninstall") << false
                                     << QStringLiteral("rampolo-cli keep --uninstall: said");
        QTest::newRow("autostart alone, uninstalled") << autostart << 0 << QStringLiteral("keep --uninstall") << false
                                                      << QStringLiteral("rampolo-cli keep --uninstall: said");
    }
    void keepAtLoginRunsTheToolAndFollowsItsFiles()
    {
        QFETCH(int, fileBefore);
        QFETCH(int, status);
        QFETCH(QString, arguments);
        QFETCH(bool, checkedAfter);
        QFETCH(QString, result);
        const QStringList files = loginFiles();
        // Only the row that needs the second file is skipped where loginFiles() gives a single
        // one; the others go on, since -1 and 0 are in range.
        if (fileBefore >= files.size())
            QSKIP("this system starts the keeper at login from one file");
        Setup s;
        if (fileBefore >= 0)
            s.platform.existingFiles << files[fileBefore];
        // What the tool does to the files when it succeeds.
        s.platform.cliAnswer = {status, QStringLiteral("said")};
        // Stands in for rampolo-cli: on success it changes the fake's list of files, and on
        // failure it leaves it alone. It takes the locals by reference, which is fine as the Setup
        // does not outlive them.
        s.platform.cli = [&](const QStringList& args) {
            if (status != 0)
                return;
            for (const QString& f : files) {
                // Each file is taken out before it may be put back, so installing leaves it once
                // in the list however often it runs, and uninstalling leaves none.
                s.platform.existingFiles.removeAll(f);
                if (args.contains(QStringLiteral("--install")))
                    s.platform.existingFiles << f;
            }
        };
        open(s);
        auto* box = s.window->findChild<QCheckBox*>(QStringLiteral("keepAtLogin"));
        QCOMPARE(box->isChecked(), fileBefore >= 0);
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(s.platform.cliRuns, QVector<QStringList>{arguments.split(QLatin1Char(' '))});
        // The click itself toggles the box, so in the refused row it has to go back to unticked:
        // the files decide, not the click.
        QCOMPARE(box->isChecked(), checkedAfter);
        QCOMPARE(s.window->findChild<QLabel*>(QStringLiteral("keepResult"))->text(), result);
    }

    void assignSetsTheMonitorsProfile_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("colordRefusal");
        QTest::addColumn<bool>("keeperRuns");
        QTest::addColumn<QString>("said");
        QTest::newRow("colord takes it too")
            << QStringLiteral("warm.icc") << QString() << true
            << QStringLiteral("\nIt is colord's default profile for the monitor too.\nRampolo's keeper keeps it loaded.");
        // Only a keeper loads what is assigned: without one, it says how to have one.
        QTest::newRow("colord refuses, no keeper")
            << QStringLiteral("warm.icc") << QStringLiteral("colord is not running") << false
            << QStringLiteral("\ncolord did not take it (colord is not running).\nNo keeper loads it yet: tick "
                              "\"Keep calibration loaded at login\", or run rampolo-cli keep.");
        QTest::newRow("an Argyll calibration file")
            << QStringLiteral("warm.cal") << QString() << true
            << QStringLiteral("\nIt is colord's default profile for the monitor too.\nRampolo's keeper keeps it loaded.");
        // A row that expects no success text is the one where assigning must fail; the slot takes
        // its error branch for it and returns early.
        QTest::newRow("not a profile") << QStringLiteral("junk.icc") << QString() << true << QString();
        // Windows has no colord: nothing is said of it.
        QTest::newRow("no colord") << QStringLiteral("warm.icc") << QStringLiteral("-") << true
                                   << QStringLiteral("\nRampolo's keeper keeps it loaded.");
    }
    // Follows one assignment to all the places it must reach: the box the user sees, colord, the
    // store on disk and the list's row. A refused profile must reach none but the box.
    void assignSetsTheMonitorsProfile()
    {
        QFETCH(QString, profile);
        QFETCH(QString, colordRefusal);
        QFETCH(bool, keeperRuns);
        QFETCH(QString, said);
        const std::filesystem::path store = *dir / "config/rampolo/assignments.json";
        // Cleared first, so that a store left by a row that failed halfway is not taken for this
        // row's result.
        std::filesystem::remove(store);
        writeFile(*dir / "warm.icc",
                  makeProfile({{0x76636774, standardVcgt([](int c, int i) { return i * (c == 2 ? 200 : 257); })}}));
        // The file exists and can be read, but 200 equal letters are no profile, so it is the
        // content that is refused and not the path.
        writeFile(*dir / "junk.icc", Bytes(200, 'x'));
        // The calibration file carries the same table as warm.icc, in text form, so both rows
        // assign the same curves by two formats.
        const std::string cal =
            calibrationText(tableOf(standardVcgt([](int c, int i) { return i * (c == 2 ? 200 : 257); })), "warm");
        writeFile(*dir / "warm.cal", Bytes(cal.begin(), cal.end()));
        Setup s;
        s.platform.noColord = colordRefusal == QLatin1String("-");
        // The dash in the data row is only a mark for a system without colord. It is turned into
        // the flag and then dropped, so that it cannot pass as a refusal's text.
        s.platform.colordRefusal = s.platform.noColord ? QString() : colordRefusal;
        if (keeperRuns)
            s.platform.keeper = RunningKeeper{4242, QDateTime::currentDateTime()};
        open(s);
        s.card.list[0].monitorName = "DELL U2415";
        // The identity the assignment is stored under. It has to be on the output before the
        // button is clicked, and the store is searched with the same text further down.
        s.card.list[0].monitorId = "edid:DEL40F4-4C4E3031";
        s.window->refresh();
        QVERIFY(s.window->selectOutput(QStringLiteral("DP-1")));
        const QString chosen = q(*dir / profile.toStdString());
        s.platform.openAnswers = {chosen};
        QTest::mouseClick(button(s, "assignButton"), Qt::LeftButton);
        QCOMPARE(s.platform.openRequests.last().title, QStringLiteral("Select the Profile this Monitor Keeps"));
        QVERIFY(s.platform.openRequests.last().filter.contains(QStringLiteral("*.cal")));
        const auto& box = s.platform.messages.last();
        QCOMPARE(box.caption, QStringLiteral("Assign"));
        if (said.isEmpty()) {
            QCOMPARE(box.kind, MessageKind::Error);
            QCOMPARE(box.text, QStringLiteral("Could not assign %1 to DP-1 (DELL U2415).").arg(profile));
            QVERIFY2(box.details.startsWith(QStringLiteral("Could not open the selected Profile file!")),
                     qPrintable(box.details));
            // Nothing may be left behind by a refused profile: no store is created and colord is
            // not asked.
            QVERIFY(!std::filesystem::exists(store));
            QVERIFY(s.platform.colordAssignments.isEmpty());
            return;
        }
        QCOMPARE(box.kind, MessageKind::Information);
        QCOMPARE(box.text, QStringLiteral("DP-1 (DELL U2415) now keeps %1.").arg(profile) + said);
        QVERIFY(box.details.startsWith(QDir::toNativeSeparators(chosen) + QLatin1Char('\n')));
        // Compared in every successful row, so colord's part is attempted even where it refuses or
        // is not there; only the wording of the box differs.
        QCOMPARE(s.platform.colordAssignments, QStringList{QStringLiteral("DP-1 ") + chosen});
        // The store rampolo-cli assign and the keeper read.
        display::MonitorAssignments written;
        std::string reason;
        QVERIFY2(display::readAssignments(store, written, reason), reason.c_str());
        // Found by the monitor's identity and not by DP-1, so the assignment belongs to the
        // monitor whatever output it is plugged into.
        QVERIFY(written.find("edid:DEL40F4-4C4E3031"));
        QCOMPARE(q(written.find("edid:DEL40F4-4C4E3031")->profile), chosen);
        auto* list = s.window->findChild<QTreeWidget*>(QStringLiteral("outputList"));
        QCOMPARE(list->topLevelItem(0)->text(4), profile);
        QVERIFY(list->topLevelItem(0)->toolTip(4).startsWith(QDir::toNativeSeparators(chosen) + QLatin1Char('\n')));
        // open() had given DP-1 a profile found through colord, so this also shows that Rampolo's
        // own assignment is preferred to it.
        QCOMPARE(list->topLevelItem(0)->text(5), QStringLiteral("Rampolo's assignment"));
        std::filesystem::remove(store);
    }

    // The night light set here is the file rampolo-cli night writes, byte
    // for byte, so that the keeper reads one or the other alike.
    void nightLightIsSetAsTheCommandSetsIt_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("temperature");
        QTest::addColumn<QTime>("from");
        QTest::addColumn<QTime>("to");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        // Fields that a mode does not use are left as null times or zero coordinates, and the slot
        // then skips those controls. The row for off gives no temperature, so the 5000 K set
        // beforehand has to survive in both files.
        QTest::newRow("from now on") << QStringList{"night", "2700"} << int(NightLightSettings::Mode::Always)
                                     << "2700" << QTime() << QTime() << 0.0 << 0.0;
        QTest::newRow("between two times")
            << QStringList{"night", "--from", "22:30", "--to", "06:15", "--temperature", "4500"}
            << int(NightLightSettings::Mode::Times) << "4500" << QTime(22, 30) << QTime(6, 15) << 0.0 << 0.0;
        QTest::newRow("from sunset to sunrise, south and west")
            << QStringList{"night", "--location", "-33.87,-70.65", "--temperature", "3000"}
            << int(NightLightSettings::Mode::Location) << "3000" << QTime() << QTime() << -33.87 << -70.65;
        QTest::newRow("off") << QStringList{"night", "off"} << int(NightLightSettings::Mode::Off) << QString()
                             << QTime() << QTime() << 0.0 << 0.0;
    }
    // Runs the command and keeps the file it writes, puts the earlier settings back, makes the
    // same change in the window, and compares the two files as text.
    void nightLightIsSetAsTheCommandSetsIt()
    {
        QFETCH(QStringList, command);
        QFETCH(int, mode);
        QFETCH(QString, temperature);
        QFETCH(QTime, from);
        QFETCH(QTime, to);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        // Set before by the command: a change, and `off` keeps its temperature.
        const std::filesystem::path file = freshNightLightFile();
        const std::vector<std::string> before = {"night", "--from", "20:00", "--to", "08:00", "--temperature", "5000"};
        std::vector<std::string> args;
        for (const QString& a : command)
            args.push_back(a.toStdString());
        std::ostringstream out, err;
        QCOMPARE(runCli(before, out, err), 0);
        QCOMPARE(runCli(args, out, err), 0);
        const QString byCommand = fileText(file);
        // The first settings are written again so that the window starts from the same point as
        // the command did. Without this the file would already hold the expected result and Apply
        // would have nothing to change.
        QCOMPARE(runCli(before, out, err), 0);

        Setup s;
        s.platform.keeper = RunningKeeper{4242, QDateTime::currentDateTime()};
        open(s);
        auto* apply = button(s, "nightLightApply");
        QVERIFY(!apply->isEnabled()); // nothing to write yet
        auto* modes = s.window->findChild<QComboBox*>(QStringLiteral("nightLightMode"));
        // The entry is found by the mode's number kept as its data, so the test does not depend on
        // the order or the wording of the list.
        modes->setCurrentIndex(modes->findData(mode));
        if (!temperature.isEmpty())
            typeTemperature(s, temperature);
        if (from.isValid()) {
            s.window->findChild<QTimeEdit*>(QStringLiteral("nightLightFrom"))->setTime(from);
            s.window->findChild<QTimeEdit*>(QStringLiteral("nightLightTo"))->setTime(to);
        }
        if (mode == int(NightLightSettings::Mode::Location)) {
            s.window->findChild<QDoubleSpinBox*>(QStringLiteral("nightLightLatitude"))->setValue(latitude);
            s.window->findChild<QDoubleSpinBox*>(QStringLiteral("nightLightLongitude"))->setValue(longitude);
        }
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(fileText(file), byCommand);
        QVERIFY(s.platform.messages.isEmpty());
        // The running keeper is asked exactly once for each Apply, so that it need not wait for
        // its own next check.
        QCOMPARE(s.platform.keeperAsked, 1);
        QVERIFY(!apply->isEnabled());
        std::filesystem::remove(file);
    }

    // The temperature box takes nothing the keeper would refuse: what is
    // typed beyond the range never reaches the file.
    void badTemperaturesCannotBeEntered_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("written");
        // Typed digit by digit, 1200 is still in range and the next zero would make 12000, so that
        // key is refused and 1200 is left.
        QTest::newRow("above 10000 K: the last digit is refused") << "12000" << 1200;
        // 500 can be typed, since more digits could follow, but it is out of range when the box is
        // left. The value before comes back, 3400, which is what the window shows when there is no
        // settings file.
        QTest::newRow("below 1000 K: the value before stays") << "500" << 3400;
        QTest::newRow("negative") << "-4000" << 4000;
        // The point is refused as a key, which leaves 35; that is below the range, so 3400 comes
        // back here too.
        QTest::newRow("a decimal point") << "3.5" << 3400;
        QTest::newRow("a whole number in range") << "5250" << 5250;
    }
    void badTemperaturesCannotBeEntered()
    {
        QFETCH(QString, typed);
        QFETCH(int, written);
        const std::filesystem::path file = freshNightLightFile();
        Setup s;
        open(s);
        auto* modes = s.window->findChild<QComboBox*>(QStringLiteral("nightLightMode"));
        // A mode other than off is chosen so that there is a change to apply in every row, also
        // where the temperature ends up as it was.
        modes->setCurrentIndex(modes->findData(int(NightLightSettings::Mode::Always)));
        typeTemperature(s, typed);
        QTest::mouseClick(button(s, "nightLightApply"), Qt::LeftButton);
        NightLightSettings read;
        std::string reason;
        QVERIFY2(display::readNightLightSettings(file, read, reason), reason.c_str());
        QCOMPARE(read.kelvin, written);
        // The arrows step by 100 K and stop at the ends.
        auto* kelvin = s.window->findChild<QSpinBox*>(QStringLiteral("nightLightTemperature"));
        // From 9950 one step would give 10050, which is held at 10000; the second press shows that
        // the value stays there and does not wrap round.
        kelvin->setValue(9950);
        QTest::keyClick(kelvin, Qt::Key_Up);
        QTest::keyClick(kelvin, Qt::Key_Up);
        QCOMPARE(kelvin->value(), 10000);
    }

    // The line beneath says what is set and what the keeper applies, and the
    // list says an output warmed by it is so, not "not loaded".
    void nightLightIsSaidAsTheKeeperAppliesIt()
    {
        const std::filesystem::path file = freshNightLightFile();
        Setup s;
        s.platform.keeper = RunningKeeper{4242, QDateTime::currentDateTime()};
        // Each output in the report has its present temperature and the one it is heading for.
        // DP-1 has 3400 for both and is settled, HDMI-1 stands at 5200 on its way to 3400, and so
        // only HDMI-1 is said to be fading.
        s.platform.nightLight =
            display::NightLightReport{4242, "3400 K from now on", {{"DP-1", 3400, 3400}, {"HDMI-1", 5200, 3400}}};
        open(s);
        VcgtTable table;
        QVERIFY(load(bluish, table));
        // The profile's ramp is warmed after the conversion to 1024 entries. Compared with the
        // plain calibration it would look like another ramp, so the verdict has to take the
        // keeper's temperature into account.
        s.card.ramps["DP-1"] = withNightLight(rampFromTable(table, 1024), 3400);
        s.window->refresh();
        auto* list = s.window->findChild<QTreeWidget*>(QStringLiteral("outputList"));
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("the calibration with Rampolo's night light at 3400 K"));
        // The settings file is absent and the keeper's report is not, so the two disagree. The
        // line then names the keeper's settings in full; once they agree it shortens them to "it".
        QCOMPARE(nightLightState(s), QStringLiteral("Set: off. The keeper (process 4242) applies 3400 K from now on: "
                                                    "DP-1 3400 K, HDMI-1 5200 K, fading to 3400 K."));
        // Compare says the same against the profile on show.
        QVERIFY(s.window->selectOutput(QStringLiteral("DP-1")));
        QTest::mouseClick(button(s, "compareButton"), Qt::LeftButton);
        QVERIFY(s.platform.messages.last().text.startsWith(
            QStringLiteral("DP-1 against Bluish.icc: the calibration with Rampolo's night light at 3400 K\n")));
        // Its figures, near zero, say they are against the warmed calibration.
        QVERIFY(s.platform.messages.last().text.endsWith(
            QStringLiteral("\nagainst the calibration with the night light at 3400 K")));

        // rampolo-cli night run elsewhere: the controls follow the file...
        std::ostringstream out, err;
        QCOMPARE(runCli({"night", "--from", "21:00", "--to", "07:00", "--temperature", "2900"}, out, err), 0);
        s.window->refresh();
        auto* kelvin = s.window->findChild<QSpinBox*>(QStringLiteral("nightLightTemperature"));
        QCOMPARE(kelvin->value(), 2900);
        // The settings are matched by their wording, so the fake's report has to repeat what the
        // command wrote. The temperatures of the outputs are left as they were and show again in
        // the line below.
        s.platform.nightLight->settings = "2900 K from 21:00 to 07:00"; // its next check
        s.window->refresh();
        QCOMPARE(nightLightState(s), QStringLiteral("Set: 2900 K from 21:00 to 07:00. The keeper (process 4242) applies "
                                                    "it: DP-1 3400 K, HDMI-1 5200 K, fading to 3400 K."));
        // ... but not over a change not applied yet.
        typeTemperature(s, QStringLiteral("4100"));
        // The box holds 4100 that has not been applied while the file now says 2000. A reading
        // must not take the typed value away from the user.
        QCOMPARE(runCli({"night", "2000"}, out, err), 0);
        s.window->refresh();
        QCOMPARE(kelvin->value(), 4100);
        // Closed on it and opened again, the window shows the file as it is.
        s.window->hide();
        // Hiding and showing drops the unapplied 4100, so the reading that follows is free to put
        // the file's 2000 in the box.
        s.window->show();
        s.window->refresh();
        QCOMPARE(kelvin->value(), 2000);

        // With no keeper nothing applies it, and the window says how to start one.
        s.platform.keeper.reset();
        s.platform.nightLight.reset();
        s.window->refresh();
        // The ramp is the same as before, but without a keeper's report nothing says that it is
        // Rampolo's. It is then recognised by its shape alone, with an estimated temperature.
        QVERIFY(list->topLevelItem(0)->text(2).startsWith(QStringLiteral("night light by another program, about 3400 K")));
        QCOMPARE(nightLightState(s),
                 QStringLiteral("Set: 2000 K from now on. No keeper runs, so nothing applies it: \"Keep calibration "
                                "loaded at login\" starts one."));
        std::filesystem::remove(file);
    }

    // A black body over the linear ramp is a night light only while a
    // night-light tool runs; else it is a warmer white point's calibration
    // that is not the one assigned: not loaded, in the list and in Compare.
    void aWarmedLinearRampIsANightLightOnlyWhileAToolRuns()
    {
        Setup s;
        open(s);
        s.card.ramps["DP-1"] = withNightLight(VideoRamp::identity(1024), 4000);
        auto* list = s.window->findChild<QTreeWidget*>(QStringLiteral("outputList"));
        // The ramp stays the same through both rounds and only the flag changes, so a different
        // verdict can come from nothing but the running tool.
        for (const bool tool : {false, true}) {
            s.platform.nightLightTool = tool;
            s.window->refresh();
            const QString said = tool ? QStringLiteral("night light by another program, about 4000 K")
                                      : QStringLiteral("not loaded (largest difference ");
            QVERIFY2(list->topLevelItem(0)->text(2).startsWith(said), qPrintable(list->topLevelItem(0)->text(2)));
            QVERIFY(s.window->selectOutput(QStringLiteral("DP-1")));
            QTest::mouseClick(button(s, "compareButton"), Qt::LeftButton);
            // Compare puts the names of the output and the profile before a colon, so the verdict
            // is looked for right behind it; it must be the very wording the list uses.
            QVERIFY2(s.platform.messages.last().text.contains(QStringLiteral(": ") + said),
                     qPrintable(s.platform.messages.last().text));
        }
    }

    // An output the keeper has backed off from ("leftAlone" in its report)
    // is neither kept nor warmed by it: the Kept column and the night-light
    // line say so in rampolo-cli night's words, with the keeper's advice
    // where two night lights want the output. A report from a keeper that
    // gives no advice is read as before.
    void anOutputLeftToAnotherProgramIsNotSaidToBeKept_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("hdmiKept");
        QTest::addColumn<QString>("line");
        const QString left = QStringLiteral("the keeper has left it to another program for now");
        const QString advice = QStringLiteral("; two night lights want this output: turn off %1 to have Rampolo's "
                                              "with the calibration, or Rampolo's with rampolo-cli night off");
        const QString set = QStringLiteral("Set: 3400 K from now on. The keeper (process 4242) applies it");
        const QString hdmiWarm = QStringLiteral(R"({"output": "HDMI-1", "kelvin": 3400, "target": 3400, "leftAlone": false})");
        const QString report = QStringLiteral(R"({"pid": 4242, "settings": "3400 K from now on", "outputs": [%1, %2]})");
        // The place left open before the closing brace takes an optional further field, so one
        // text serves for reports with the advice and for the one without it.
        const QString dp = QStringLiteral(R"({"output": "DP-1", "kelvin": 4680, "target": 3000, "leftAlone": true%1})");
        QTest::newRow("gammastep wants it too")
            << report.arg(dp.arg(QStringLiteral(R"(, "otherNightLight": "gammastep")")), hdmiWarm)
            << QStringLiteral("nothing to keep (no profile)")
            << set + QStringLiteral(": HDMI-1 3400 K. DP-1: ") + left + advice.arg(QStringLiteral("gammastep's")) + '.';
        QTest::newRow("a night light by a program not known by name")
            << report.arg(dp.arg(QStringLiteral(R"(, "otherNightLight": "")")), hdmiWarm)
            << QStringLiteral("nothing to keep (no profile)")
            << set + QStringLiteral(": HDMI-1 3400 K. DP-1: ") + left +
                   advice.arg(QStringLiteral("the other program's")) + '.';
        QTest::newRow("an older keeper's report, without advice")
            << report.arg(dp.arg(QString()), hdmiWarm) << QStringLiteral("nothing to keep (no profile)")
            << set + QStringLiteral(": HDMI-1 3400 K. DP-1: ") + left + '.';
        // With both outputs left alone nothing is applied, so the line says "to no output". HDMI-1
        // has no profile, yet its column tells of the other program, which goes before there being
        // nothing to keep.
        QTest::newRow("every output left alone")
            << report.arg(dp.arg(QStringLiteral(R"(, "otherNightLight": "gammastep")")),
                          QStringLiteral(R"({"output": "HDMI-1", "kelvin": 6500, "target": 6500, "leftAlone": true})"))
            << left
            << set + QStringLiteral(" to no output. DP-1: ") + left + advice.arg(QStringLiteral("gammastep's")) +
                   QStringLiteral(". HDMI-1: ") + left + '.';
    }
    void anOutputLeftToAnotherProgramIsNotSaidToBeKept()
    {
        QFETCH(QString, report);
        QFETCH(QString, hdmiKept);
        QFETCH(QString, line);
        const std::filesystem::path file = freshNightLightFile();
        std::ostringstream out, err;
        // The settings on disk must match those in the report, or the line would start with two
        // different settings and not with "applies it".
        QCOMPARE(runCli({"night", "3400"}, out, err), 0);
        Setup s;
        s.platform.keeper = RunningKeeper{4242, QDateTime(QDate::currentDate(), QTime(8, 12))};
        display::NightLightReport parsed;
        std::string reason;
        // The text goes through the program's own parser, so the rows also check how a missing
        // field is read, which a report built in code would not do.
        QVERIFY2(display::parseNightLightReport(report.toStdString(), parsed, reason), reason.c_str());
        s.platform.nightLight = parsed;
        open(s);
        auto* list = s.window->findChild<QTreeWidget*>(QStringLiteral("outputList"));
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("the keeper has left it to another program for now"));
        QCOMPARE(list->topLevelItem(1)->text(3), hdmiKept);
        QCOMPARE(nightLightState(s), line);
        std::filesystem::remove(file);
    }

    // Two times that are the same make a night of no length, which a
    // schedule cannot tell from none: the window refuses it as rampolo-cli
    // night does, in the same words, and writes nothing; a file that holds
    // one (written before they were checked) is said to be wrong rather
    // than read as a night that never comes.
    void aNightOfNoLengthIsRefusedAsTheCommandRefusesIt()
    {
        const std::filesystem::path file = freshNightLightFile();
        std::ostringstream out, err;
        // The command's own refusal is the reference: exit status 2 and one line of reason, which
        // is taken from its output and looked for in the window below.
        QCOMPARE(runCli({"night", "--from", "09:30", "--to", "09:30"}, out, err), 2);
        const QString problem = QString::fromStdString(err.str()).section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(problem, QStringLiteral("rampolo-cli: from and to are the same time: a night between them has no length"));
        QVERIFY(!std::filesystem::exists(file));

        Setup s;
        open(s);
        auto* modes = s.window->findChild<QComboBox*>(QStringLiteral("nightLightMode"));
        modes->setCurrentIndex(modes->findData(int(NightLightSettings::Mode::Times)));
        s.window->findChild<QTimeEdit*>(QStringLiteral("nightLightFrom"))->setTime(QTime(9, 30));
        s.window->findChild<QTimeEdit*>(QStringLiteral("nightLightTo"))->setTime(QTime(9, 30));
        QTest::mouseClick(button(s, "nightLightApply"), Qt::LeftButton);
        QCOMPARE(s.platform.messages.size(), 1);
        QCOMPARE(s.platform.messages[0].caption, QStringLiteral("Night light"));
        // Cutting behind the first blank drops the program's name: "rampolo-cli:" takes 12
        // characters, the blank is at index 12, and the text from 13 on starts with "from and to".
        QCOMPARE(s.platform.messages[0].text,
                 QStringLiteral("Could not set the night light: %1.").arg(problem.mid(problem.indexOf(' ') + 1)));
        QVERIFY(!std::filesystem::exists(file));
        // A keeper is asked to look again only after something was written, so a refusal must
        // leave the count at 0.
        QCOMPARE(s.platform.keeperAsked, 0);

        // Written by hand, because neither the command nor the window would produce this file.
        const std::string sameTimes = R"({"mode": "times", "temperature": 3400, "from": "09:30", "to": "09:30"})";
        writeFile(file, Bytes(sameTimes.begin(), sameTimes.end()));
        s.window->refresh();
        QVERIFY2(nightLightState(s).startsWith(QStringLiteral("The night light's settings cannot be read (")),
                 qPrintable(nightLightState(s)));
        QVERIFY2(nightLightState(s).endsWith(problem.mid(problem.indexOf(' ') + 1) + QStringLiteral("): Apply replaces them.")),
                 qPrintable(nightLightState(s)));
        std::filesystem::remove(file);
    }

    // The verdict and the keeper's state are never cut: they have the
    // list's width first and wrap at words where it is too narrow for them
    // even so; the others give theirs up ("Found in", then the assigned
    // profile's path), cut in their middle. A wider window goes first to
    // what was cut.
    void theVerdictAndTheStateAreNeverCut()
    {
        Setup s;
        s.platform.keeper = RunningKeeper{19578, QDateTime(QDate(2025, 1, 2), QTime(23, 5))};
        open(s);
        s.card.ramps["HDMI-1"].channels[Red][100] = 0;
        s.card.profiles["DP-1"].path = (*dir / (std::string(60, 'p') + ".icc")).string();
        // A real copy of Bluish under a name of 60 letters: the assigned profile has to be
        // readable for a verdict, while its name is too long for the column.
        std::filesystem::copy_file(bluish, s.card.profiles["DP-1"].path,
                                   std::filesystem::copy_options::overwrite_existing);
        s.window->refresh();
        auto* list = s.window->findChild<QTreeWidget*>(QStringLiteral("outputList"));
        s.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.window));
        // Each line of a cell as the style lays it out: within its column,
        // and all of them within its row.
        const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        // Lays the cell's text out again at the column's width and returns its number of lines, or
        // -1 if some of it cannot be seen. It is the test's own measure, independent of how the
        // list draws the text.
        auto wholeLines = [&](QTreeWidgetItem* item, int column) {
            QTextLayout layout(item->text(column), list->font());
            QTextOption wrap;
            wrap.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(wrap);
            // The style keeps a margin on both sides of the text, so the room for words is smaller
            // than the column.
            const int room = list->columnWidth(column) - margins;
            int lines = 0;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines) {
                line.setLineWidth(room);
                // Wrapping happens only between words, so a line wider than the room means a
                // single word that does not fit and would be cut.
                if (line.naturalTextWidth() > room)
                    return -1;
            }
            layout.endLayout();
            // The row has to be high enough for all the lines; a text that wraps well in a row one
            // line high is cut just the same.
            return lines * list->fontMetrics().height() <= list->visualItemRect(item).height() ? lines : -1;
        };
        // Goes over the verdict and the state of every row and returns the first cut cell with its
        // width, or a blank text when all are whole, so that a failed comparison says where it
        // went wrong.
        const auto verdictAndStateWhole = [&](const char* when) {
            for (int row = 0; row < list->topLevelItemCount(); ++row)
                for (const int column : {2, 3})
                    if (wholeLines(list->topLevelItem(row), column) < 0)
                        return QStringLiteral("%1: \"%2\" cut in %3 px").arg(QLatin1String(when),
                                                                            list->topLevelItem(row)->text(column))
                            .arg(list->columnWidth(column));
            return QString();
        };
        QTreeWidgetItem* dp = list->topLevelItem(0);
        // The width at which the profile's text would be whole on one line. The column is expected
        // below it at first and at least at it once the window is wide.
        const int pathWidth = list->fontMetrics().horizontalAdvance(dp->text(4)) + margins;

        // As wide as the screen lets it be first: the path is the one cut.
        QCOMPARE(verdictAndStateWhole("at first"), QString());
        QVERIFY2(list->columnWidth(4) < pathWidth, qPrintable(QString::number(list->columnWidth(4))));
        QVERIFY(dp->toolTip(4).startsWith(QDir::toNativeSeparators(q(s.card.profiles["DP-1"].path))));

        // Narrower: the verdict and the state wrap rather than lose words.
        s.window->resize(480, s.window->height());
        // Tried repeatedly, because the new column widths and row heights may come only with the
        // events that follow the resize.
        QTRY_COMPARE(verdictAndStateWhole("narrow"), QString());
        // At least one of the two columns must have wrapped. Otherwise 480 pixels would have been
        // wide enough and the check before it would have shown nothing about wrapping.
        QVERIFY(wholeLines(list->topLevelItem(1), 2) > 1 || wholeLines(list->topLevelItem(1), 3) > 1);

        // Wider: the path has its width back, not "Found in" alone.
        s.window->resize(1600, s.window->height());
        QTRY_VERIFY(list->columnWidth(4) >= pathWidth);
        QCOMPARE(verdictAndStateWhole("wide"), QString());
        // The extra width also goes back to the verdict: it is on one line again and does not keep
        // the wrapping of the narrow window.
        QCOMPARE(wholeLines(list->topLevelItem(1), 2), 1);
    }

    // Compare's figures in the desktop's own box: in a fixed-pitch font,
    // their columns lined up, as a person reads them.
    void compareFiguresStandInColumnsInTheBox()
    {
        // The desktop's boxes of figures as they are, on a card of the
        // test's own; other boxes (the help file not found beside the test)
        // are not the test's.
        class CardOnDesktop : public QtPlatform {
        public:
            explicit CardOnDesktop(FakeVideoCard& card) : card_(card) {}
            std::unique_ptr<display::VideoCard> openVideoCard(QString&) override { return card_.open(); }
            // Left empty so that an ordinary message box cannot open and wait for a click nobody
            // makes. The box of figures does not come through here and is shown as QtPlatform does
            // it.
            void message(QWidget*, MessageKind, const QString&, const QString&, const QString&) override {}

        private:
            FakeVideoCard& card_;
        };
        FakeVideoCard card;
        card.addOutput("HDMI-1", 256);
        // In a linear ramp of 256 entries, number 7 is 7 * 257 = 1799. Setting it to 4000 gives
        // green a difference of its own, so that its row of figures is not like the others.
        card.ramps["HDMI-1"].channels[Green][7] = 4000;
        CardOnDesktop platform(card);
        MainDialog dialog(platform);
        // The profile is opened by a direct call, because a click on Select Profile would bring up
        // the desktop's real file chooser.
        QVERIFY(dialog.openProfile(q(bluish)));
        QTest::mouseClick(control(dialog, Control::VideoCard), Qt::LeftButton);
        VideoCardWindow* window = dialog.videoCardWindow();
        QVERIFY(window->selectOutput(QStringLiteral("HDMI-1")));
        // The box waits for its OK: looked for until it is shown, then read
        // and closed.
        QString seen;
        QStringList faults;
        // The click on Compare returns only when the box is closed, so the box has to be read and
        // accepted from a timer that runs in the box's own event loop.
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, window, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    look.stop();
                    // The name Qt itself gives to the label with a message box's informative text.
                    // If it is not found, the text put in its place makes the check at the end
                    // fail with a readable reason.
                    auto* figures = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
                    seen = figures ? figures->text() : QStringLiteral("(no figures)");
                    if (figures && !QFontInfo(figures->font()).fixedPitch())
                        faults << QStringLiteral("not in a fixed-pitch font: ") + figures->font().family();
                    if (figures)
                        faults << misalignedFigures(figures->text(), figures->font());
                    box->accept();
                }
        });
        look.start();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("compareButton")), Qt::LeftButton);
        // Reached after the box was accepted, or at once if none came up. In the second case the
        // timer must not go on looking, and the text seen has nothing in it, which fails the next
        // check.
        look.stop();
        QVERIFY2(seen.startsWith(QStringLiteral("red    largest")), qPrintable(seen));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void curvesOverlayTheSelectedRamp()
    {
        Setup s;
        open(s);
        QTest::mouseClick(control(*s.dialog, Control::Curves), Qt::LeftButton);
        QVERIFY(s.window->selectOutput(QStringLiteral("HDMI-1")));
        CurvePlot* plot = s.dialog->curvesWindow()->valuesPlot();
        // A fixed size before both grabs, so that the two images can differ only in what is drawn.
        plot->resize(640, 480);
        const QImage withOverlay = plot->grab().toImage();
        s.window->selectOutput(QStringLiteral("DP-1"));
        QVERIFY(s.window->selectOutput(QStringLiteral("HDMI-1")));
        // The window's own signal, sent without a ramp, takes the overlay off while HDMI-1 stays
        // selected. Going to DP-1 and back just before puts the overlay on again through the
        // selection, so the second image differs from the first only if the plot listens to this
        // signal.
        emit s.window->selectedRampChanged(QStringLiteral("HDMI-1"), std::nullopt);
        const QImage without = plot->grab().toImage();
        QVERIFY(withOverlay != without);
    }
};

QTEST_MAIN(TestVideoCardWindow)
#include "video_card_window_test.moc"
