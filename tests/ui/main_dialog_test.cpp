/*
 * Drives MainDialog as a user would, with synthesised clicks, keys and drops, and checks what its
 * widgets show, what it asks of the platform and what it writes to disk. FakePlatform stands in
 * for system dialogs and message boxes: a test queues the answers first, acts on the dialog, then
 * reads the recorded requests and messages. The profiles the tests load are built once in a
 * temporary folder before the first test, apart from one sample taken from the source tree. A test
 * that needs a dialog makes its own platform and then its own dialog, so neither table contents
 * nor recorded calls pass from one test to the next.
 */
#include <QAccessible>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QDir>
#include <QtTest>
#include <sstream>

#include "cal_file.h"
#include "cli.h"
#include "csv_export.h"
#include "export_folder.h"
#include "failing_file_ops.h"
#include "dialog_helpers.h"
#include "fake_platform.h"
#include "icc_builder.h"
#include "colour_label.h"
#include "curves_window.h"
#include "help_file.h"
#include "main_dialog.h"
#include "table_model.h"
#include "ui_texts.h"

using namespace rampolo;
using namespace rampolo::testing;

namespace {

// Asks the model, not the header widget, so it also works on a dialog that was never shown. A
// model without columns gives an empty list.
QStringList headings(QTableView* view)
{
    QStringList list;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        list << view->model()->headerData(c, Qt::Horizontal).toString();
    return list;
}

// The display texts come back with their padding, so an expected cell must spell out its spaces,
// as in "   1 " or " 101 ". A row past the end gives one empty string per column, not an error,
// because an invalid index yields an invalid QVariant.
QStringList row(QTableView* view, int r)
{
    QStringList list;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        list << view->model()->index(r, c).data().toString();
    return list;
}

// Red, green and blue in that order, which the expected lists rely on. The labels are looked up by
// object name and dereferenced unchecked, so a renamed read-out crashes the test instead of
// failing a comparison.
QStringList readouts(QWidget& dialog)
{
    return {control<QLabel>(dialog, Control::RedReadout)->text(),
            control<QLabel>(dialog, Control::GreenReadout)->text(),
            control<QLabel>(dialog, Control::BlueReadout)->text()};
}

// The caller owns the result. Paths become file: URLs, the form in which file managers hand over
// dragged files.
QMimeData* urls(const QStringList& paths)
{
    auto* mime = new QMimeData;
    QList<QUrl> list;
    for (const QString& p : paths)
        list << QUrl::fromLocalFile(p);
    mime->setUrls(list);
    return mime;
}

// Sends a drag-enter and, when it is accepted, the drop; returns whether accepted.
bool dragAndDrop(QWidget& target, const QStringList& paths)
{
    // Both events only borrow this pointer, so the data has to outlive the drop as well as the
    // drag-enter. That is why it is held here and not made once per event.
    std::unique_ptr<QMimeData> mime(urls(paths));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once and directly to the target, so the accepted flag can be read on
    // the next line without running an event loop.
    QApplication::sendEvent(&target, &enter);
    // A refused drag never turns into a drop on a real desktop either. Stopping here keeps a test
    // of refused files from reaching the drop handler.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

// Runs the command-line export inside this process, with "-" sending the file to the output
// stream, and returns the bytes as they came. It is the reference for the dialog's own export: the
// two are expected to agree byte for byte.
Bytes cliExport(const std::filesystem::path& profile)
{
    std::ostringstream out, err;
    runCli({"export", profile.string(), "-"}, out, err);
    const std::string s = out.str();
    return Bytes(s.begin(), s.end());
}

} // namespace

// QtTest runs the private slots in the order they are declared, initTestCase first and
// cleanupTestCase last. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row and reads its columns with QFETCH.
class TestMainDialog : public QObject {
    Q_OBJECT

    TempDir* dir = nullptr;
    // Filled in by initTestCase and only read afterwards. Tests that write files use a TempDir of
    // their own, so these inputs stay the same whichever tests run.
    std::filesystem::path linear, bluish, noTag, junk, broken, eightBit, formula, adobe;

private slots:
    // Each file stands for one way a load can go: a plain table, a missing tag, no profile at all,
    // a cut-off tag, 8-bit data, a formula, and a table whose declared entry size is wrong. The
    // extensions differ in case and between icc and icm on purpose, since drops are accepted by
    // file name.
    void initTestCase()
    {
        dir = new TempDir;
        linear = *dir / "Display 1.icc";
        writeFile(linear, profileWithVcgt(linearVcgt()));
        bluish = std::filesystem::path(RAMPOLO_SOURCE_DIR) / "res/samples/Bluish.icc";
        noTag = *dir / "NoTag.icm";
        writeFile(noTag, makeProfile({{0x64657363, descTag("no calibration")}}));
        junk = *dir / "junk.icc";
        // 500 equal bytes hold no 'acsp' signature where a profile header needs one, so the load
        // fails before any tag is looked for.
        writeFile(junk, Bytes(500, 0x33));
        broken = *dir / "broken.ICC";
        Bytes e = linearVcgt();
        // The cut leaves the tag's header whole but most of the table missing. Of the 40 bytes 18
        // are header, which leaves the 22 that the expected message reports, against the 3 x 256 x
        // 2 = 1536 declared.
        e.resize(40);
        writeFile(broken, profileWithVcgt(e));
        std::vector<std::uint32_t> data;
        // Each of the three channels counts 0 to 255, a linear ramp in single bytes. Widened to 16
        // bits an entry is multiplied by 257, so entry 1 reads 257 and entry 255 reads 65535.
        for (int k = 0; k < 3 * 256; ++k)
            data.push_back(static_cast<std::uint32_t>(k % 256));
        eightBit = *dir / "eight.ICM";
        writeFile(eightBit, profileWithVcgt(vcgtTable(3, 256, 1, data)));
        formula = *dir / "formula.icc";
        // Three numbers per channel: gamma, minimum, maximum. Green runs from 0.25 to 0.75, so a
        // reader that mixes up the order or the channels shows in the tooltip test.
        writeFile(formula, profileWithVcgt(vcgtFormula({2.5, 0, 1, 1, 0.25, 0.75, 1, 0, 1})));
        Bytes quirk = linearVcgt();
        // The low byte of the big-endian entry size, so the tag now declares 1 byte per entry
        // while its data stays 16-bit. The size is what gives the true width away: 18 bytes of
        // header and 1536 of data make 1554, and the tag is stretched to 1584, whereas true 8-bit
        // data would need only 18 + 768 = 786.
        quirk[17] = 1;
        quirk.resize(1584);
        adobe = *dir / "adobe.icm";
        writeFile(adobe, profileWithVcgt(quirk));
    }
    // QtTest calls this even when initTestCase failed. Deleting a null pointer does nothing, so no
    // check is needed.
    void cleanupTestCase() { delete dir; }

    // The state before any profile is chosen. The table has no columns at all yet, and the
    // read-outs show 0.00 instead of staying blank; the first load brings the ten columns.
    void startState()
    {
        FakePlatform platform;
        MainDialog dialog(platform);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(),
                 QStringLiteral("Rampolo - Extract and display the VCGT values of an ICC/ICM profile file"));
        // Resizable, from the template's least size up; it asks for the
        // template's size, grown to show every column.
        const DialogUnits u = dialog.dialogUnits();
        // Sizes are given in dialog units and converted with the dialog's own font measures, so
        // the expected pixels follow whatever font the test machine has.
        QCOMPARE(dialog.minimumSize(), QSize(u.x(300), u.y(261)));
        QVERIFY(dialog.maximumWidth() > dialog.minimumWidth() && dialog.maximumHeight() > dialog.minimumHeight());
        // Width may exceed the template, because the columns must fit their texts, but height must
        // match it exactly: the rows scroll, so they ask for no extra room.
        QVERIFY(dialog.sizeHint().width() >= u.x(453) && dialog.sizeHint().height() == u.y(361));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));
        QCOMPARE(readouts(dialog), QStringList({"0.00", "0.00", "0.00"}));
        QCOMPARE(control<QLabel>(dialog, Control::PathLabel)->text(), QString());
        auto* view = control<QTableView>(dialog, Control::TableView);
        QCOMPARE(view->model()->columnCount(), 0);
        QCOMPARE(view->model()->rowCount(), 0);
        QVERIFY(platform.messages.isEmpty());
        // Help is enabled because the fake's default file list holds /opt/rampolo/rampolo.html,
        // which is the help path worked out from its default program path.
        QVERIFY(control(dialog, Control::Help)->isEnabled());
        QCOMPARE(control<QPushButton>(dialog, Control::SelectProfile)->text(), QStringLiteral("&Select Profile"));
        QCOMPARE(control<QPushButton>(dialog, Control::Export)->text(), QStringLiteral("&Export Data"));
        // Close takes L as its letter because Curves already answers to Alt+C.
        QCOMPARE(control<QPushButton>(dialog, Control::Close)->text(), QStringLiteral("C&lose"));
        QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QStringLiteral("Gamma [128]"));
    }

    void tabCyclesThroughTheButtonsAndTheTable()
    {
        FakePlatform platform;
        MainDialog dialog(platform);
        dialog.show();
        // Focus and Tab need an active window, not just an exposed one. Without this wait
        // focusWidget() could be read before the window system has given the dialog the focus.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.focusWidget(), control(dialog, Control::SelectProfile));
        // Seven stops make the cycle. The list has eight entries so that the last step, to Export
        // once more, proves that Tab wraps round from the table to the first button and carries
        // on.
        const Control expected[] = {Control::Export, Control::Help,      Control::Curves,        Control::VideoCard,
                                    Control::Close,  Control::TableView, Control::SelectProfile, Control::Export};
        for (Control next : expected) {
            // The key goes to whichever widget has the focus now, so it must be looked up again in
            // each round.
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
            QCOMPARE(dialog.focusWidget()->objectName(), QLatin1String(controlName(next)));
        }
    }

    void layoutFollowsTheTemplate()
    {
        FakePlatform platform;
        MainDialog dialog(platform);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const DialogUnits u = dialog.dialogUnits();
        QVERIFY(u.baseWidth > 0 && u.baseHeight > 0);
        // At any size, the template's places shifted by what the dialog has
        // grown or shrunk: the table and the path line take or give up the
        // room, the buttons keep to the right edge and Close to the bottom.
        const QSize templateSize(u.x(453), u.y(361));
        // The three sizes give a negative, a zero and a positive shift. At the least width the
        // shift is about 300 - 453 = -153 units, so the table, 355 units wide in the template, has
        // about 202 left.
        for (const QSize size : {dialog.minimumSize(), templateSize, templateSize + QSize(300, 200)}) {
            dialog.resize(size);
            // The window system may carry out a resize later, or in steps, so the size is polled
            // until it arrives. Reading the geometry sooner would compare the old layout.
            QTRY_COMPARE(dialog.size(), size);
            const int dx = dialog.width() - u.x(453), dy = dialog.height() - u.y(361);
            QCOMPARE(control(dialog, Control::SelectProfile)->geometry(),
                     QRect(u.x(379) + dx, u.y(89), u.x(55), u.y(18)));
            // Close is the one button here that moves with the height as well. Select Profile
            // above keeps its distance from the top, so only dx enters its place.
            QCOMPARE(control(dialog, Control::Close)->geometry(),
                     QRect(u.x(379) + dx, u.y(326) + dy, u.x(55), u.y(18)));
            // In the "Gamma [128]" group, at the template's place on the dialog.
            QWidget* red = control(dialog, Control::RedReadout);
            QCOMPARE(qobject_cast<QGroupBox*>(red->parentWidget())->title(), QStringLiteral("Gamma [128]"));
            // The read-out's own geometry is relative to the group box it sits in. mapTo turns it
            // into dialog coordinates, the ones the template uses.
            QCOMPARE(QRect(red->mapTo(&dialog, QPoint(0, 0)), red->size()),
                     QRect(u.x(384) + dx, u.y(28), u.x(44), u.y(15)));
            QCOMPARE(control(dialog, Control::TableView)->geometry(),
                     QRect(u.x(7), u.y(39), u.x(355) + dx, u.y(315) + dy));
            QCOMPARE(control(dialog, Control::PathLabel)->geometry(), QRect(u.x(7), u.y(20), u.x(355) + dx, u.y(14)));
        }
        // Windows' own conversion, checked on round figures.
        QCOMPARE((DialogUnits{6, 13}.x(453)), 680);
        // A horizontal unit is a quarter of the base width and a vertical one an eighth of the
        // base height, rounded to the nearest pixel: 453 x 6 / 4 = 679.5 gives 680, and 361 x 13 /
        // 8 = 586.625 gives 587. Cutting off the fraction would give 679 and 586.
        QCOMPARE((DialogUnits{6, 13}.y(361)), 587);
    }

    // The dialog is never shown here, so the button must already have its place once the
    // constructor is done. Only the width enters the expected place, because the button keeps its
    // distance from the top.
    void videoCardButtonBelowCurves()
    {
        FakePlatform platform;
        MainDialog dialog(platform);
        const DialogUnits u = dialog.dialogUnits();
        QCOMPARE(control<QPushButton>(dialog, Control::VideoCard)->text(), QStringLiteral("&Video Card"));
        QCOMPARE(control(dialog, Control::VideoCard)->geometry(),
                 QRect(u.x(379) + dialog.width() - u.x(453), u.y(199), u.x(55), u.y(18)));
    }

    // Each button answers to Alt and a letter of its own, and a screen
    // reader hears its words without the '&'.
    void altAndALetterPressEachButton_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        // The control travels through the data table as an int and is cast back in the test, so no
        // meta-type has to be declared for the enum.
        QTest::newRow("Select Profile") << int(Control::SelectProfile) << "&Select Profile" << "Select Profile" << int(Qt::Key_S);
        QTest::newRow("Export Data") << int(Control::Export) << "&Export Data" << "Export Data" << int(Qt::Key_E);
        QTest::newRow("Help") << int(Control::Help) << "&Help" << "Help" << int(Qt::Key_H);
        QTest::newRow("Curves") << int(Control::Curves) << "&Curves" << "Curves" << int(Qt::Key_C);
        QTest::newRow("Video Card") << int(Control::VideoCard) << "&Video Card" << "Video Card" << int(Qt::Key_V);
        QTest::newRow("Close") << int(Control::Close) << "C&lose" << "Close" << int(Qt::Key_L);
    }
    void altAndALetterPressEachButton()
    {
        QFETCH(int, which);
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(int, key);
        FakePlatform platform;
        MainDialog dialog(platform);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Direct children only, so that buttons belonging to a nested widget or a child window are
        // neither counted among the six nor searched for clashing letters.
        const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(buttons.size(), 6);
        QSet<QKeySequence> keys;
        // One spy per button, at the same index as in the button list, so the test sees a wrong
        // button being pressed as well as the right one. They are held by pointer because a
        // QSignalSpy cannot be copied or moved into a vector.
        std::vector<std::unique_ptr<QSignalSpy>> clicks;
        for (QPushButton* b : buttons) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(b->text());
            QVERIFY2(!mnemonic.isEmpty() && !keys.contains(mnemonic), qPrintable(b->text()));
            keys.insert(mnemonic);
            clicks.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
        }
        auto* button = control<QPushButton>(dialog, Control(which));
        QCOMPARE(button->text(), text);
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), name);
        // From wherever the focus is: here the first button. The button
        // shows itself pressed for a moment before it acts.
        QTest::keyClick(dialog.focusWidget(), Qt::Key(key), Qt::AltModifier);
        // The position in the button list is also the position of its spy.
        const auto pressed = std::find(buttons.begin(), buttons.end(), button) - buttons.begin();
        QTRY_COMPARE(clicks[pressed]->count(), 1);
        // Runs after the wait above, when the press has acted. Every button but the expected one
        // must still count zero.
        for (int b = 0; b < buttons.size(); ++b)
            QVERIFY2(clicks[b]->count() == (buttons[b] == button ? 1 : 0), qPrintable(buttons[b]->text()));
    }

    // On a small screen at a scale factor of 2 (tests/ui/CMakeLists.txt
    // runs this on a 1280 x 1024 screen so): the dialog shrinks to fit, with
    // a title bar, and at its least every button, the read-outs and a table
    // with some rows stay inside it, none over another.
    void everyControlReachableOnASmallScreen()
    {
        FakePlatform platform;
        platform.openAnswers = {q(bluish)};
        MainDialog dialog(platform);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        const qreal ratio = dialog.devicePixelRatio();
        const QSize screen = dialog.screen()->availableSize();
        // A title bar of up to 64 device pixels, as desktops draw them at this scale.
        const QSize room = screen * ratio - QSize(0, 64);
        // boundedTo takes the smaller of each dimension, so the result equals the least size only
        // when both its width and its height fit the room. Comparing in device pixels keeps the
        // allowance for the title bar in the same unit.
        QVERIFY2(QSize(dialog.minimumSize() * ratio).boundedTo(room) == dialog.minimumSize() * ratio,
                 qPrintable(QStringLiteral("least %1 x %2 device pixels on a screen of %3 x %4")
                                .arg(dialog.minimumWidth() * ratio)
                                .arg(dialog.minimumHeight() * ratio)
                                .arg(screen.width() * ratio)
                                .arg(screen.height() * ratio)));
        // It opened on the screen: at the size it asks for where that fits.
        QVERIFY(dialog.width() <= screen.width() && dialog.height() <= screen.height());
        // The size it asks for is demanded only where it fits with space to spare for the frame,
        // 40 across and 60 down. On a smaller screen the checks above, that it stays within the
        // screen, are what counts.
        if (dialog.sizeHint().width() + 40 < screen.width() && dialog.sizeHint().height() + 60 < screen.height())
            QCOMPARE(dialog.size(), dialog.sizeHint());

        dialog.resize(dialog.minimumSize());
        QTRY_COMPARE(dialog.size(), dialog.minimumSize());
        // Each control is compared with those before it, so every pair of the nine is checked
        // once, 36 in all. The read-outs are covered by their group box. All nine rectangles must
        // share the dialog's coordinates, so a control moved into a container would have to be
        // mapped first.
        std::vector<QRect> taken;
        for (QWidget* w : std::initializer_list<QWidget*>{
                 control(dialog, Control::SelectProfile), control(dialog, Control::Export),
                 control(dialog, Control::Help), control(dialog, Control::Curves), control(dialog, Control::VideoCard),
                 control(dialog, Control::Close), dialog.findChild<QGroupBox*>(), control(dialog, Control::TableView),
                 control(dialog, Control::PathLabel)}) {
            const QRect r = w->geometry();
            QVERIFY2(dialog.rect().contains(r) && w->isVisible(), qPrintable(w->objectName()));
            for (const QRect& other : taken)
                QVERIFY2(!other.intersects(r), qPrintable(w->objectName()));
            taken.push_back(r);
        }
        // The table scrolls both ways and still shows rows and columns.
        auto* view = control<QTableView>(dialog, Control::TableView);
        // Scroll bar ranges are set when the view lays itself out after the resize, which may come
        // later, so the value is polled.
        QTRY_VERIFY(view->horizontalScrollBar()->maximum() > 0);
        // The row at the lower edge of the viewport. rowAt gives -1 where there is no row, which
        // fails too, and since the table is scrolled to the top, 10 or more means at least eleven
        // rows are in sight.
        QVERIFY(view->rowAt(view->viewport()->height() - 1) >= 10);
        QVERIFY(view->columnAt(view->viewport()->width() - 1) >= 3);
    }

    void layoutMetrics_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QList<int>>("expected");
        // The sizes at 96 dpi are the base; the other rows are these times dpi / 96 with the
        // fraction cut off. At 120 dpi 42 x 1.25 = 52.5 becomes 52 and 74 x 1.25 = 92.5 becomes
        // 92, so rounding to nearest would fail this row.
        QTest::newRow("96") << 96 << QList<int>{42, 60, 74, 14, 20};
        QTest::newRow("120") << 120 << QList<int>{52, 75, 92, 17, 25};
        QTest::newRow("144") << 144 << QList<int>{63, 90, 111, 21, 30};
        QTest::newRow("192") << 192 << QList<int>{84, 120, 148, 28, 40};
    }
    void layoutMetrics()
    {
        QFETCH(int, dpi);
        QFETCH(QList<int>, expected);
        const LayoutMetrics m = LayoutMetrics::forDpi(dpi);
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // macro arguments.
        QCOMPARE((QList<int>{m.indexColumn, m.valueColumn, m.gammaColumn, m.pathFont, m.readoutFont}), expected);
    }

    void labelsAreStyled()
    {
        FakePlatform platform;
        MainDialog dialog(platform);
        const LayoutMetrics m = dialog.metrics();
        auto* path = control<ColourLabel>(dialog, Control::PathLabel);
        QCOMPARE(path->backgroundColor(), QColor(255, 255, 255));
        QCOMPARE(path->textColor(), QColor(45, 55, 255));
        // The metrics are in pixels, so the font must be set by pixel size. A font set in points
        // reports -1 here.
        QCOMPARE(path->font().pixelSize(), m.pathFont);
        // Indexed by channel: red, green, blue, the order in which readoutControl counts.
        const QColor text[3] = {QColor(250, 20, 20), QColor(20, 245, 90), QColor(36, 160, 255)};
        for (int c = 0; c < 3; ++c) {
            auto* readout = control<ColourLabel>(dialog, readoutControl(c));
            QCOMPARE(readout->backgroundColor(), QColor(56, 56, 56));
            QCOMPARE(readout->textColor(), text[c]);
            QCOMPARE(readout->font().pixelSize(), m.readoutFont);
            QCOMPARE(readout->alignment(), Qt::AlignCenter);
        }
    }

    void helpPath_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("help");
        // Only a dot in the file name itself starts an extension; the one in the folder v1.2 must
        // be left alone.
        QTest::newRow("windows, dotted folder") << "C:\\Tools\\v1.2\\Rampolo.exe"
                                                << ".chm"
                                                << "C:\\Tools\\v1.2\\Rampolo.chm";
        QTest::newRow("windows") << "C:\\Program Files\\Rampolo\\Rampolo.exe"
                                 << ".chm"
                                 << "C:\\Program Files\\Rampolo\\Rampolo.chm";
        QTest::newRow("windows, no extension") << "C:\\Tools\\Rampolo"
                                               << ".chm"
                                               << "C:\\Tools\\Rampolo.chm";
        QTest::newRow("posix") << "/usr/lib/rampolo/rampolo"
                               << ".html"
                               << "/usr/lib/rampolo/rampolo.html";
        QTest::newRow("posix, dotted folder") << "/opt/rampolo-1.2.0/bin.d/rampolo"
                                              << ".html"
                                              << "/opt/rampolo-1.2.0/bin.d/rampolo.html";
        // Only the last extension is replaced: .bin goes, .app stays.
        QTest::newRow("posix, two dots") << "/home/a.b/rampolo.app.bin"
                                         << ".html"
                                         << "/home/a.b/rampolo.app.html";
        // A dot at the very start of the name is part of the name, so nothing is cut off and the
        // extension is appended.
        QTest::newRow("posix, hidden name") << "/home/a/.rampolo"
                                            << ".html"
                                            << "/home/a/.rampolo.html";
    }
    void helpPath()
    {
        QFETCH(QString, program);
        QFETCH(QString, extension);
        QFETCH(QString, help);
        QCOMPARE(helpPathFor(program, extension), help);
    }

    void missingHelpWarnsAndDisablesHelp()
    {
        FakePlatform platform;
        // Has to come before the dialog is made: the constructor looks for the help file and puts
        // up the warning, as the message count right after it shows.
        platform.existingFiles.clear();
        MainDialog dialog(platform);
        QVERIFY(!dialog.helpAvailable());
        QCOMPARE(platform.messages.size(), 1);
        QCOMPARE(platform.messages[0].kind, MessageKind::Warning);
        QCOMPARE(platform.messages[0].caption, QStringLiteral("Rampolo Values"));
        QCOMPARE(
            platform.messages[0].text,
            QStringLiteral("Help File\" /opt/rampolo/rampolo.html\" not found!\n\nThe Help Button will be disabled!"
                           "\n\nRampolo needs to be reinstalled to reactivate the Help Button!"));
        QVERIFY(!control(dialog, Control::Help)->isEnabled());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // F1 does not go through the button, so a disabled button alone does not prove the key is
        // dead. It is tested by itself.
        QTest::keyClick(&dialog, Qt::Key_F1);
        QVERIFY(platform.helpShown.isEmpty());
    }

    // The button and the key must lead to the same page, so the fake records the same path twice,
    // once for each.
    void helpButtonAndF1ShowTheHelpFile()
    {
        FakePlatform platform;
        MainDialog dialog(platform);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::mouseClick(control(dialog, Control::Help), Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_F1);
        QCOMPARE(platform.helpShown, QStringList({"/opt/rampolo/rampolo.html", "/opt/rampolo/rampolo.html"}));
    }

    void selectProfileSucceeds()
    {
        FakePlatform platform;
        // The fake hands these out in order, one per press of Select Profile, so the second press
        // further down loads the linear profile over the first.
        platform.openAnswers = {q(bluish), q(linear)};
        MainDialog dialog(platform);
        QSignalSpy loaded(&dialog, &MainDialog::profileLoaded);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);

        QCOMPARE(platform.openRequests.size(), 1);
        const OpenFileRequest& r = platform.openRequests[0];
        QCOMPARE(r.title, QStringLiteral("Select Color Profile File"));
        // Profiles first, as before; calibration files second.
        const QStringList filters = r.filter.split(QStringLiteral(";;"));
        // Qt separates filters with two semicolons. The first is the one preselected in the file
        // dialog, so their order matters.
        QCOMPARE(filters.size(), 2);
        QVERIFY(filters[0].startsWith(QStringLiteral("Profile File (*.icc,*icm)")));
        QVERIFY(filters[1].startsWith(QStringLiteral("Calibration File (*.cal)")));
        QCOMPARE(r.initialFolder, platform.profiles);
        QVERIFY(r.fileMustExist);
        QVERIFY(platform.messages.isEmpty());
        QCOMPARE(loaded.count(), 1);

        auto* view = control<QTableView>(dialog, Control::TableView);
        QCOMPARE(headings(view), QStringList({"Index", "R hex", "R dec", "R gamma", "G hex", "G dec", "G gamma",
                                              "B hex", "B dec", "B gamma"}));
        QCOMPARE(view->model()->rowCount(), 256);
        QCOMPARE(control<QLabel>(dialog, Control::PathLabel)->text(), QDir::toNativeSeparators(q(bluish)));
        QCOMPARE(dialog.profileTitle(), QStringLiteral("Bluish"));
        // The read-outs show row 128. Red holds 22937 there, and 2.2 x ln(128/255) /
        // ln(22937/65535) is 1.44, the first figure.
        QCOMPARE(readouts(dialog), QStringList({"1.44", "1.65", "2.19"}));
        const auto cells = dialog.table().cellTexts(200);
        QStringList expected;
        for (const auto& c : cells)
            expected << QString::fromStdString(c);
        // The view must show the table's own texts unchanged. The table is the source of the
        // expected row, so this checks the model's wiring and not the formatting.
        QCOMPARE(row(view, 200), expected);

        // Second load: still ten columns, every row replaced, selection gone.
        view->selectRow(5);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QCOMPARE(view->model()->columnCount(), 10);
        QCOMPARE(view->model()->rowCount(), 256);
        // In a linear ramp entry 1 is 257, which is 101 in hexadecimal, and its gamma comes out as
        // 2.20. The three channels repeat the same triple after the index.
        QCOMPARE(row(view, 1), QStringList({"   1 ", " 101 ", "  257 ", "2.20", " 101 ", "  257 ", "2.20", " 101 ",
                                            "  257 ", "2.20"}));
        // Row 0 holds the value 0, which has no logarithm, so dashes stand in for a gamma.
        QCOMPARE(row(view, 0)[3], QStringLiteral("---"));
        QCOMPARE(readouts(dialog), QStringList({"2.20", "2.20", "2.20"}));
        QVERIFY(!view->selectionModel()->hasSelection());
        QCOMPARE(loaded.count(), 2);
    }

    void everyColumnFitsItsTexts_data()
    {
        QTest::addColumn<int>("points");
        // 0 keeps the font the dialog chose for itself; the other rows set a larger one, for which
        // the columns must grow.
        QTest::newRow("dialog font") << 0;
        QTest::newRow("12 pt") << 12;
        QTest::newRow("20 pt") << 20;
    }
    void everyColumnFitsItsTexts()
    {
        QFETCH(int, points);
        FakePlatform platform;
        platform.openAnswers = {q(bluish), q(linear)};
        MainDialog dialog(platform);
        if (points > 0) {
            QFont font = dialog.font();
            font.setPointSize(points);
            dialog.setFont(font);
        }
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The second load replaces texts in columns already sized for the first, so widths must
        // fit after every load, not just the first.
        for (int load = 0; load < 2; ++load) {
            QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
            auto* view = control<QTableView>(dialog, Control::TableView);
            // At the size it asks for, which it opens at where the screen has room.
            dialog.resize(dialog.sizeHint());
            QTRY_COMPARE(dialog.size(), dialog.sizeHint());
            const QFontMetrics fm = view->fontMetrics();
            // Qt's item views leave the style's focus-frame margin plus one pixel on either side
            // of a cell's text. A column only as wide as the bare text would show it cut short.
            const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
            for (int c = 0; c < 10; ++c) {
                QVERIFY2(view->columnWidth(c) >= view->horizontalHeader()->sectionSizeHint(c),
                         qPrintable(headings(view)[c]));
                for (int r = 0; r < 256; ++r)
                    QVERIFY2(view->columnWidth(c) >= fm.horizontalAdvance(row(view, r)[c]) + margins,
                             qPrintable(QStringLiteral("column %1 row %2").arg(c).arg(r)));
            }
            // All ten columns and the vertical scroll bar, no horizontal scrolling.
            QApplication::processEvents();
            // Lets layout requests still in the queue run first; before that the scroll bar range
            // could belong to the previous size. A range of 0 means there is nothing to scroll
            // sideways.
            QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
            QVERIFY(view->verticalScrollBar()->isVisible());
            // The right edge of the last column, measured inside the viewport, which leaves out
            // the vertical scroll bar. This catches a last column hidden behind that bar.
            QVERIFY(view->columnViewportPosition(9) + view->columnWidth(9) <= view->viewport()->width());
        }
    }

    void tableIsReadWithTheKeyboard()
    {
        FakePlatform platform;
        platform.openAnswers = {q(linear)};
        MainDialog dialog(platform);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        // The click left the focus on Select Profile; Export, Help, Curves, Video Card, Close and
        // the table are the six steps from there.
        for (int k = 0; k < 6; ++k)
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        auto* view = control<QTableView>(dialog, Control::TableView);
        QCOMPARE(dialog.focusWidget(), view);
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(view->currentIndex().row(), 0);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex().row(), 2);
        // Ctrl+End goes to the last cell of the table, hence to row 255. End by itself would only
        // move along the row.
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view->currentIndex().row(), 255);
        // The table is one stop: Tab leaves it for the first button, with
        // the row kept, and Shift+Tab comes back.
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(dialog.focusWidget(), control(dialog, Control::SelectProfile));
        QCOMPARE(view->currentIndex().row(), 255);
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Backtab);
        QCOMPARE(dialog.focusWidget(), view);
    }

    // The help page (res/rampolo.html) tells of every window and what its
    // buttons do, and every picture it shows is shipped beside it.
    void helpPageCoversEveryWindowAndItsPicturesAreThere()
    {
        const QString folder = QStringLiteral(RAMPOLO_SOURCE_DIR "/res/");
        QFile file(folder + QStringLiteral("rampolo.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Lines are broken anywhere in the page's source.
        const QString page = QString::fromUtf8(file.readAll()).simplified();
        // The labels come from the program's own text constants, so renaming a button without
        // changing the page fails here.
        for (const char* words :
             {texts::kCompareWithButton, texts::kSaveImageButton, texts::kDifferenceTab, texts::kShowButton,
              texts::kCompareButton, texts::kLoadButton, texts::kLoadAssignedButton, texts::kResetButton,
              texts::kAssignButton, texts::kKeepAtLogin, texts::kKeptColumn, texts::kSourceColumn, "rampolo-cli keep",
              ".cal", "compared calibration minus the one on show"})
            QVERIFY2(page.contains(QString::fromLatin1(words)), words);
        const QRegularExpression image(QStringLiteral("<img src=\"([^\"]+)\""));
        QStringList pictures;
        for (auto match = image.globalMatch(page); match.hasNext();)
            pictures << match.next().captured(1);
        // Compared as a whole list in page order, so an added, dropped or moved picture fails as
        // well as a renamed one.
        QCOMPARE(pictures,
                 QStringList({"help-main.png", "help-curves.png", "help-difference.png", "help-video-card.png"}));
        // QImage is null both when the file is missing and when it cannot be decoded, so one check
        // covers both.
        for (const QString& picture : pictures)
            QVERIFY2(!QImage(folder + picture).isNull(), qPrintable(picture));
    }

    void escapeOrCloseEndsEachWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("escape");
        for (const char* window : {"curvesWindow", "videoCardWindow"}) {
            QTest::addRow("%s, Escape", window) << QString::fromLatin1(window) << true;
            QTest::addRow("%s, Close", window) << QString::fromLatin1(window) << false;
        }
    }
    void escapeOrCloseEndsEachWindow()
    {
        QFETCH(QString, window);
        QFETCH(bool, escape);
        FakePlatform platform;
        MainDialog dialog(platform);
        dialog.show();
        // Both windows are opened in every row, whichever one is to be closed, so each has to end
        // with the other one open beside it.
        QTest::mouseClick(control(dialog, Control::Curves), Qt::LeftButton);
        QTest::mouseClick(control(dialog, Control::VideoCard), Qt::LeftButton);
        // The two windows have different types, and the conditional operator needs a common one,
        // so the first is cast to QWidget.
        QWidget* shown = window == QStringLiteral("curvesWindow") ? static_cast<QWidget*>(dialog.curvesWindow())
                                                                  : dialog.videoCardWindow();
        QVERIFY(shown->isVisible());
        // From whatever has the focus inside it.
        QWidget* focus = shown->findChild<QPushButton*>(QStringLiteral("closeButton"));
        QVERIFY(focus);
        if (escape)
            QTest::keyClick(focus, Qt::Key_Escape);
        else
            QTest::mouseClick(focus, Qt::LeftButton);
        QVERIFY(!shown->isVisible());
        // The key or click must end only the window it was given to. Escape on the dialog itself
        // closes the dialog, so an Escape passed on from the child window would show here.
        QVERIFY(dialog.isVisible());
    }

    void screenReadersHearWhatEachControlIs()
    {
        FakePlatform platform;
        platform.openAnswers = {q(bluish)};
        MainDialog dialog(platform);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
        // Named before any load, and labelled by the caption above it.
        QWidget* path = control(dialog, Control::PathLabel);
        QCOMPARE(name(path), QStringLiteral("ICC / ICM Profile"));
        // The relation must lead to the caption itself. A name merely set on the path label would
        // pass the check above and still leave it tied to nothing.
        bool labelled = false;
        for (const auto& [other, relation] : QAccessible::queryAccessibleInterface(path)->relations(QAccessible::Label))
            labelled = labelled || other->text(QAccessible::Name) == QStringLiteral("ICC / ICM Profile");
        QVERIFY(labelled);
        QCOMPARE(name(control(dialog, Control::RedReadout)), QStringLiteral("Red gamma at index 128"));
        QCOMPARE(name(control(dialog, Control::GreenReadout)), QStringLiteral("Green gamma at index 128"));
        QCOMPARE(name(control(dialog, Control::BlueReadout)), QStringLiteral("Blue gamma at index 128"));
        QAccessibleInterface* group =
            QAccessible::queryAccessibleInterface(control(dialog, Control::BlueReadout))->parent();
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("Gamma [128]"));
        QCOMPARE(name(control(dialog, Control::TableView)), QStringLiteral("VCGT values"));
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QAccessibleInterface* readout = QAccessible::queryAccessibleInterface(control(dialog, Control::BlueReadout));
        // What it says, then what it shows.
        QCOMPARE(readout->text(QAccessible::Name), QStringLiteral("Blue gamma at index 128"));
        QCOMPARE(readout->text(QAccessible::Description), QStringLiteral("2.19"));
        QCOMPARE(QAccessible::queryAccessibleInterface(path)->text(QAccessible::Description), QDir::toNativeSeparators(q(bluish)));
        // The view's table interface, through which screen readers walk the cells. Cells are
        // addressed by row, then column, so (1, 3) is the red gamma of row 1.
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(control(dialog, Control::TableView))->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 256);
        QCOMPARE(table->columnCount(), 10);
        QCOMPARE(table->cellAt(1, 3)->text(QAccessible::Name), QStringLiteral("1.21"));
    }

    void tableViewBehavesLikeAReportList()
    {
        FakePlatform platform;
        platform.openAnswers = {q(linear)};
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        auto* view = control<QTableView>(dialog, Control::TableView);
        const LayoutMetrics m = dialog.metrics();
        // The index, then value, value and gamma for each of the three channels. These are least
        // widths; a font that needs more may widen them.
        const int widths[10] = {m.indexColumn, m.valueColumn, m.valueColumn, m.gammaColumn, m.valueColumn,
                                m.valueColumn, m.gammaColumn, m.valueColumn, m.valueColumn, m.gammaColumn};
        for (int c = 0; c < 10; ++c) {
            // The least widths grow to fit the texts (everyColumnFitsItsTexts).
            QVERIFY(view->columnWidth(c) >= widths[c]);
            QCOMPARE(view->columnWidth(c), dialog.columnWidths()[c]);
            // The index column stands to the left, every figure to the right so that digits line
            // up. The mask drops the vertical part, which this test leaves open.
            const auto align = view->model()->index(3, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            QCOMPARE(align & Qt::AlignHorizontal_Mask, c == 0 ? Qt::AlignLeft : Qt::AlignRight);
        }
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!view->isSortingEnabled());
        QVERIFY(!view->horizontalHeader()->sectionsClickable());
        // One past the last row and, below, one past the last column: the model must give nothing
        // there and not read beyond the table.
        QVERIFY(!view->model()->index(256, 0).data().isValid());
        QVERIFY(!view->model()->index(0, 10).data().isValid());
        // Its constructor already runs Qt's consistency checks on the loaded model and reports a
        // breach as a failure of this test, so nothing more has to be called.
        QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // A linear ramp reads 2.20 in every gamma column, which would look like
    // a fault: the gamma columns' headings say how the figure is worked out,
    // and the help page says the same.
    void gammaColumnsSayHowTheirFigureIsWorkedOut()
    {
        FakePlatform platform;
        platform.openAnswers = {q(linear)};
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        auto* view = control<QTableView>(dialog, Control::TableView);
        const QString tip = QString::fromLatin1(texts::kGammaColumnTip);
        for (int c = 0; c < 10; ++c) {
            const bool gamma = view->model()->headerData(c, Qt::Horizontal).toString().endsWith(QStringLiteral("gamma"));
            // Only gamma headings carry the tip. The others must give an empty one, or the
            // explanation would appear over figures it does not apply to.
            QCOMPARE(view->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), gamma ? tip : QString());
            // What it says of a linear ramp, row by row.
            for (int row = 1; gamma && row < 255; ++row)
                QCOMPARE(view->model()->index(row, c).data().toString(), QStringLiteral("2.20"));
        }
        QFile file(QStringLiteral(RAMPOLO_SOURCE_DIR "/res/rampolo.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(file.readAll()).simplified();
        // Both phrases must stand word for word in the tip and in the page, so rewording one of
        // them means rewording the other.
        for (const char* words : {"worked out from its value and a display of gamma 2.2", "shows 2.20 on every row"}) {
            QVERIFY2(tip.contains(QLatin1String(words)), words);
            QVERIFY2(page.contains(QLatin1String(words)), words);
        }
    }

    void cancelClearsOnlyThePath()
    {
        FakePlatform platform;
        // A null string is the fake's way of saying Cancel, so the second press ends without a
        // file.
        platform.openAnswers = {q(linear), QString()};
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QCOMPARE(platform.messages.size(), 1);
        QCOMPARE(platform.messages[0].kind, MessageKind::Error);
        QCOMPARE(platform.messages[0].text, QStringLiteral("No file selected!\nPlease select a Profile..."));
        QCOMPARE(platform.messages[0].caption, QStringLiteral("File Selection Error"));
        QCOMPARE(platform.messages[0].owner, &dialog);
        // The path is emptied although the table from the first load stays, as the next checks
        // show. Cancel and a failed load differ here: a failed load leaves the path of the failed
        // file on show.
        QCOMPARE(control<QLabel>(dialog, Control::PathLabel)->text(), QString());
        QCOMPARE(control<QTableView>(dialog, Control::TableView)->model()->rowCount(), 256);
        QCOMPARE(readouts(dialog), QStringList({"2.20", "2.20", "2.20"}));
        // The export still names the table after the profile it came from.
        QCOMPARE(dialog.profileTitle(), QStringLiteral("Display 1"));
    }

    // The title column is the name of the file that failed. It changes even though the table does
    // not, unlike after Cancel, which keeps the old title.
    void failedLoadKeepsTheTable_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("details");
        QTest::newRow("no tag") << "noTag"
                                << "Profile does not contain a VCGT tag!\nPlease select a different Profile..."
                                << "Profile VCGT Tag Error"
                                << "NoTag"
                                << "the profile has no 'vcgt' tag";
        QTest::newRow("not a profile")
            << "junk"
            << "Could not open the selected Profile file!\nPlease select a different Profile..."
            << "Profile Open Error"
            << "junk"
            << "not an ICC profile: no 'acsp' signature in its header";
        QTest::newRow("broken tag") << "broken"
                                    << "Could not read the VCGT tag data!\nPlease select a different Profile..."
                                    << "Profile VCGT Tag Error"
                                    << "broken"
                                    << "it holds 22 bytes of table data, its header declares 1536";
        QTest::newRow("vanished") << "vanished"
                                  << "Could not open the selected Profile file!\nPlease select a different Profile..."
                                  << "Profile Open Error"
                                  << "vanished"
                                  << "No such file or directory";
    }
    void failedLoadKeepsTheTable()
    {
        QFETCH(QString, which);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(QString, details);
        // The data rows name the file by a key, looked up here. "vanished" is a path in the
        // temporary folder at which nothing is ever written.
        const std::map<QString, std::filesystem::path> files = {
            {"noTag", noTag}, {"junk", junk}, {"broken", broken}, {"vanished", *dir / "vanished.icc"}};
        const QString path = q(files.at(which));
        FakePlatform platform;
        // A good profile comes first, so that "kept" means something: the second load has a table
        // it could spoil.
        platform.openAnswers = {q(bluish), path};
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        auto* view = control<QTableView>(dialog, Control::TableView);
        const QStringList before = row(view, 100);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QCOMPARE(platform.messages.size(), 1);
        QCOMPARE(platform.messages[0].kind, MessageKind::Error);
        QCOMPARE(platform.messages[0].text, text);
        QCOMPARE(platform.messages[0].caption, caption);
        QCOMPARE(platform.messages[0].details, details);
        QCOMPARE(platform.messages[0].owner, &dialog);
        QCOMPARE(row(view, 100), before);
        QCOMPARE(readouts(dialog), QStringList({"1.44", "1.65", "2.19"}));
        // The label and the title already belong to the file that failed, while rows and read-outs
        // are still the first profile's.
        QCOMPARE(control<QLabel>(dialog, Control::PathLabel)->text(), path);
        QCOMPARE(dialog.profileTitle(), title);
        QCOMPARE(dialog.table().value(0, 128), 22937); // still Bluish
    }

    void exportWritesTheCliFileAndOpensTheFolder()
    {
        FakePlatform platform;
        TempDir out;
        platform.documents = q(out.path());
        platform.openAnswers = {q(bluish)};
        platform.saveAnswers = {q(out / "before.csv"), q(out / "VCGT_values_Bluish.csv")};
        MainDialog dialog(platform);

        // An export before any load is allowed. The table then has no profile to be named after,
        // so the suggested name stops at the underscore.
        QTest::mouseClick(control(dialog, Control::Export), Qt::LeftButton);
        QCOMPARE(platform.saveRequests[0].initialName, QStringLiteral("VCGT_values_"));
        QCOMPARE(readFile(out / "before.csv").size(), std::size_t{17318});

        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QTest::mouseClick(control(dialog, Control::Export), Qt::LeftButton);
        // Refers into the fake's list, which the next export appends to and may move. It must not
        // be used after the next click on Export.
        const SaveFileRequest& r = platform.saveRequests[1];
        QCOMPARE(r.title, QStringLiteral("Select file for exporting VCGT values"));
        // Filters and extensions run in parallel: the chosen filter's index selects both the
        // extension and the format written, 0 for UTF-16 text, 1 for UTF-8, 2 for a calibration
        // file. A new format has to be added to both lists at the same place.
        QCOMPARE(r.filters, (QStringList{"CSV File (*.csv)", "CSV File, UTF-8 (*.csv)", "Calibration File (*.cal)"}));
        QCOMPARE(r.extensions, (QStringList{"csv", "csv", "cal"}));
        QCOMPARE(r.initialFolder, q(out.path()));
        QCOMPARE(r.initialName, QStringLiteral("VCGT_values_Bluish"));
        QCOMPARE(r.defaultExtension, QStringLiteral("csv"));
        QVERIFY(r.promptOverwrite);
        QVERIFY(readFile(out / "VCGT_values_Bluish.csv") == cliExport(bluish));

        // The second filter: the same text as UTF-8.
        platform.saveAnswers = {q(out / "for a spreadsheet.csv")};
        platform.saveFilterAnswers = {1};
        QTest::mouseClick(control(dialog, Control::Export), Qt::LeftButton);
        // The text is plain ASCII with no byte order mark in either file, so UTF-16 takes exactly
        // twice the bytes, and byte i of the UTF-8 file is the low byte at 2 x i. A mark in one
        // file would break the size check, as it takes 3 bytes in UTF-8 and 2 in UTF-16.
        const Bytes utf16 = cliExport(bluish);
        const Bytes utf8 = readFile(out / "for a spreadsheet.csv");
        QCOMPARE(utf8.size() * 2, utf16.size());
        for (std::size_t i = 0; i < utf8.size(); ++i)
            QCOMPARE(utf8[i], utf16[2 * i]);

        // The third: an Argyll calibration file of the table, which reads back the same.
        platform.saveAnswers = {q(out / "Bluish.cal")};
        platform.saveFilterAnswers = {2};
        QTest::mouseClick(control(dialog, Control::Export), Qt::LeftButton);
        // The file is read back by the loader and compared as a table, not as text, so the format
        // may change its layout as long as no value is lost to rounding.
        VcgtTable back;
        QVERIFY(loadCalibrationFile(out / "Bluish.cal", back));
        QVERIFY(back == dialog.table());

        // One message for each of the four exports above, the one before any profile included, and
        // below one opened folder for each.
        QCOMPARE(platform.messages.size(), 4);
        for (const auto& m : platform.messages) {
            QCOMPARE(m.kind, MessageKind::Information);
            QCOMPARE(m.text, QStringLiteral("The VCGT values have been succesfully exported."));
            QCOMPARE(m.caption, QStringLiteral("VCGT"));
        }
        QCOMPARE(platform.openedFolders, QStringList({q(out.path()), q(out.path()), q(out.path()), q(out.path())}));
    }

    // No save answer is queued, and the fake treats running out of answers as Cancel. Unlike
    // cancelling Select Profile, this brings up no message.
    void exportCancelIsSilent()
    {
        FakePlatform platform;
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::Export), Qt::LeftButton);
        QCOMPARE(platform.saveRequests.size(), 1);
        QVERIFY(platform.messages.isEmpty());
        QVERIFY(platform.openedFolders.isEmpty());
    }

    void exportFailures_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("details");
        // The folder "missing" does not exist, so the file cannot even be opened; this row needs
        // no failing file operations.
        QTest::newRow("cannot create") << "missing/out.csv"
                                       << "The VCGT values could not be exported, file open error."
                                       << "No such file or directory";
        QTest::newRow("disk full") << "keep.csv"
                                   << "The VCGT values could not be exported, the file could not be written."
                                   << "No space left on device";
        QTest::newRow("cannot replace") << "keep.csv"
                                        << "The VCGT values could not be exported, the file could not be replaced."
                                        << "Device or resource busy";
    }
    void exportFailures()
    {
        QFETCH(QString, where);
        QFETCH(QString, text);
        QFETCH(QString, details);
        // Each set replaces a single file operation with one that fails, so the row tests exactly
        // one step: the writing of the data, or the final rename onto the target.
        static const FileOps diskFull = fileOpsWith(&FailingFileOps::diskFull);
        static const FileOps renameFails = fileOpsWith(nullptr, nullptr, &FailingFileOps::renameBusy);
        TempDir out;
        // Stands for an earlier export. In two of the rows it is also the target, and a failure
        // must not cost the user the old file.
        writeFile(out / "keep.csv", {'o', 'l', 'd'});
        FakePlatform platform;
        platform.saveAnswers = {q(out / where.toStdString())};
        MainDialog dialog(platform);
        // The row's tag decides which step fails, so renaming a tag in the data table without
        // changing it here would leave that row with working file operations.
        if (QString(QTest::currentDataTag()) == "disk full")
            dialog.setFileOps(diskFull);
        else if (QString(QTest::currentDataTag()) == "cannot replace")
            dialog.setFileOps(renameFails);
        QTest::mouseClick(control(dialog, Control::Export), Qt::LeftButton);
        QCOMPARE(platform.messages.size(), 1);
        QCOMPARE(platform.messages[0].kind, MessageKind::Error);
        QCOMPARE(platform.messages[0].caption, QStringLiteral("VCGT"));
        QCOMPARE(platform.messages[0].text, text);
        QCOMPARE(platform.messages[0].details, details);
        QVERIFY(platform.openedFolders.isEmpty());
        QVERIFY(readFile(out / "keep.csv") == (Bytes{'o', 'l', 'd'}));
        // A default-made iterator is the end, so this counts the folder's entries. Just keep.csv
        // may be left: a half-written temporary file beside it would make it 2.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1);
    }

    void folderOpenedAfterAnExport_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("in a folder") << "/home/ann/out/t.csv"
                                     << "/home/ann/out";
        // The root keeps its slash; cutting at the last separator would leave an empty path.
        QTest::newRow("in the root") << "/t.csv"
                                     << "/";
        // A bare file name has no folder of its own, so the documents folder passed as the second
        // argument is opened.
        QTest::newRow("no folder") << "t.csv"
                                   << "/home/ann/Documents";
        QTest::newRow("spaces and accents") << "/a b/ü/x.y.csv"
                                            << "/a b/ü";
    }
    void folderOpenedAfterAnExport()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(exportFolder(path, QStringLiteral("/home/ann/Documents")), folder);
    }

    void keysEndTheDialog_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("escape") << int(Qt::Key_Escape);
        QTest::newRow("enter on the table") << int(Qt::Key_Return);
    }
    void keysEndTheDialog()
    {
        QFETCH(int, key);
        FakePlatform platform;
        MainDialog dialog(platform);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The focus goes to the table so that Enter does not land on a button, which would press
        // that button instead.
        control(dialog, Control::TableView)->setFocus();
        QTest::keyClick(&dialog, Qt::Key(key));
        QVERIFY(!dialog.isVisible());
    }

    // The counterpart to Enter on the table: with a button in focus the key must press that button
    // and leave the dialog open. The fake cancels the save, but its request shows that Export ran.
    void enterOnAButtonPressesIt()
    {
        FakePlatform platform;
        MainDialog dialog(platform);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        control(dialog, Control::Export)->setFocus();
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        QCOMPARE(platform.saveRequests.size(), 1);
        QVERIFY(dialog.isVisible());
    }
    void openProfileActsAsSelectProfile()
    {
        FakePlatform platform;
        MainDialog dialog(platform);
        QVERIFY(dialog.openProfile(q(bluish)));
        QCOMPARE(control<QLabel>(dialog, Control::PathLabel)->text(), QDir::toNativeSeparators(q(bluish)));
        QCOMPARE(dialog.table().value(0, 128), 22937);
        QVERIFY(platform.messages.isEmpty());
        // A file that cannot be read: the same box as from Select Profile.
        QVERIFY(!dialog.openProfile(QStringLiteral("/nonexistent/display.icc")));
        QCOMPARE(platform.messages.size(), 1);
        QCOMPARE(platform.messages[0].caption, QStringLiteral("Profile Open Error"));
        QCOMPARE(platform.messages[0].details, QStringLiteral("No such file or directory"));
        // The failed open leaves the first profile's value in place, the same rule as for a load
        // through the button.
        QCOMPARE(dialog.table().value(0, 128), 22937);
    }

    void dropLoadsLikeSelectProfile()
    {
        FakePlatform platform;
        MainDialog dialog(platform);
        QVERIFY(dialog.acceptDrops());
        // The extension here is .ICM in capitals, so the check on dropped names must ignore case.
        QVERIFY(dragAndDrop(dialog, {q(eightBit)}));
        QCOMPARE(control<QLabel>(dialog, Control::PathLabel)->text(), q(eightBit));
        QCOMPARE(control<QTableView>(dialog, Control::TableView)->model()->rowCount(), 256);
        QCOMPARE(dialog.table().value(0, 1), 257);
        QCOMPARE(dialog.profileTitle(), QStringLiteral("eight"));

        // A dropped profile without the tag: the same message as choosing it.
        QVERIFY(dragAndDrop(dialog, {q(noTag)}));
        QCOMPARE(platform.messages.size(), 1);
        QCOMPARE(platform.messages[0].caption, QStringLiteral("Profile VCGT Tag Error"));
        QCOMPARE(dialog.table().value(0, 1), 257);
    }

    void calibrationFileOpensLikeAProfile()
    {
        // Loaded straight from the profile, without the dialog, to have an independent table to
        // compare with.
        const VcgtTable bluishTable = [this] {
            VcgtTable t;
            load(std::filesystem::path(RAMPOLO_SOURCE_DIR) / "res/samples/Bluish.icc", t);
            return t;
        }();
        TempDir cal;
        const std::string text = calibrationText(bluishTable, "Bluish as Argyll keeps it");
        // Another extension in capitals, for the same reason as in the profile drop.
        writeFile(cal / "Bluish.CAL", Bytes(text.begin(), text.end()));
        FakePlatform platform;
        MainDialog dialog(platform);
        QVERIFY(dragAndDrop(dialog, {q(cal / "Bluish.CAL")}));
        QVERIFY(dialog.table() == bluishTable);
        QCOMPARE(dialog.profileTitle(), QStringLiteral("Bluish"));
        QCOMPARE(control<QLabel>(dialog, Control::PathLabel)->toolTip(),
                 q(cal / "Bluish.CAL") + QStringLiteral("\n\nDescription: Bluish as Argyll keeps it\n"
                                                        "Calibration: Argyll calibration file, 256 rows\n"
                                                        "Converted to 3 x 256 entries of 16 bits"));
        // A broken one: its own box, the table kept.
        writeFile(cal / "broken.cal", {'C', 'A', 'L', '\n'});
        QVERIFY(dragAndDrop(dialog, {q(cal / "broken.cal")}));
        QCOMPARE(platform.messages.size(), 1);
        QCOMPARE(platform.messages[0].text,
                 QStringLiteral("Could not read the calibration file!\nPlease select a different file..."));
        QCOMPARE(platform.messages[0].caption, QStringLiteral("Calibration File Error"));
        QVERIFY(!platform.messages[0].details.isEmpty());
        QVERIFY(dialog.table() == bluishTable);
    }

    void dropRefusesAnythingElse_data()
    {
        QTest::addColumn<QStringList>("paths");
        // The rows are a wrong extension, two good names at once, and a good extension that is not
        // the last one. The dialog shows one table, so two profiles are refused, not cut down to
        // the first.
        QTest::newRow("text file") << QStringList{"/tmp/notes.txt"};
        QTest::newRow("two profiles") << QStringList{"/tmp/a.icc", "/tmp/b.icc"};
        QTest::newRow("profile-like name") << QStringList{"/tmp/a.icc.bak"};
    }
    void dropRefusesAnythingElse()
    {
        QFETCH(QStringList, paths);
        FakePlatform platform;
        MainDialog dialog(platform);
        QVERIFY(!dragAndDrop(dialog, paths));
        QVERIFY(platform.messages.isEmpty());
        QCOMPARE(control<QLabel>(dialog, Control::PathLabel)->text(), QString());
    }

    void tooltipDescribesTheTag_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("standard")
            << "linear"
            << "Description: Test display\nCalibration: table, 3 channels, 256 entries, 2 bytes per entry"
               "\nShown as stored (3 x 256 entries of 16 bits)";
        QTest::newRow("8-bit")
            << "eightBit"
            << "Description: Test display\nCalibration: table, 3 channels, 256 entries, 1 byte per entry"
               "\nConverted to 3 x 256 entries of 16 bits";
        QTest::newRow("formula") << "formula"
                                 << "Description: Test display\nCalibration: formula"
                                    "\n  red: gamma 2.5000, min 0.0000, max 1.0000"
                                    "\n  green: gamma 1.0000, min 0.2500, max 0.7500"
                                    "\n  blue: gamma 1.0000, min 0.0000, max 1.0000"
                                    "\nConverted to 3 x 256 entries of 16 bits";
        // The tooltip tells both what the tag declares and what the data really is. The entries
        // are used as stored, where taking the declared 1 byte at its word would have called for a
        // conversion.
        QTest::newRow("adobe")
            << "adobe"
            << "Description: Test display\nCalibration: table, 3 channels, 256 entries, 1 byte per entry"
               " (declared; the data is 16-bit, as Adobe's old gamma tool wrote it)"
               "\nShown as stored (3 x 256 entries of 16 bits)";
    }
    void tooltipDescribesTheTag()
    {
        QFETCH(QString, which);
        QFETCH(QString, tooltip);
        const std::map<QString, std::filesystem::path> files = {
            {"linear", linear}, {"eightBit", eightBit}, {"formula", formula}, {"adobe", adobe}};
        FakePlatform platform;
        // The second file has no calibration tag, so the last check sees the description of the
        // first one go: only the path is left in the tooltip.
        platform.openAnswers = {q(files.at(which)), q(noTag)};
        MainDialog dialog(platform);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        // The full path first, then what the file holds.
        QCOMPARE(control<QLabel>(dialog, Control::PathLabel)->toolTip(),
                 q(files.at(which)) + QStringLiteral("\n\n") + tooltip);
        QTest::mouseClick(control(dialog, Control::SelectProfile), Qt::LeftButton);
        QCOMPARE(control<QLabel>(dialog, Control::PathLabel)->toolTip(), q(noTag));
    }
};

// Makes a main function with a QApplication, which widgets need. The moc output is included below
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMainDialog)
#include "main_dialog_test.moc"
