// A small template of the tests' own, made real: every flag and field the
// template declares shows in the widgets made, and the anchors hold as the
// dialog grows.
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "colour_label.h"
#include "dialog_helpers.h"
#include "template_placement.h"

using namespace rampolo;
using namespace rampolo::testing;

namespace {

// Lays out a small template of eight controls on a bare QWidget through TemplatePlacement and
// compares the widgets it makes with the template's fields. Each slot builds its own dialog and
// placement, then finds the widgets by their Control value with control(). Expected sizes go
// through placement.units(), because dialog units become pixels according to the font in use. The
// template is 200 by 120 units, may shrink to 150 by 90, and names a font family that the tests
// expect to be absent.
constexpr DialogLayout kLayout = {"A template", "No Such Family Anywhere", 11, 200, 120, 150, 90};

// The names are borrowed from the main dialog's controls; the kinds and
// places are this template's own.
constexpr ControlLayout kControls[] = {
    {ControlKind::PushButton, Control::SelectProfile, "Go", 150, 10, 40, 14, TabStop, FollowRight},
    {ControlKind::PushButton, Control::Export, "Not a stop", 150, 100, 40, 14, StyleNone, FollowRight | FollowBottom},
    {ControlKind::ListView, Control::TableView, "Rows", 10, 30, 130, 60,
     TabStop | SingleSelection | NoSortHeader | Border, GrowWide | GrowTall},
    {ControlKind::ListView, Control::VideoCard, "Plain rows", 10, 95, 60, 20, StyleNone, FollowBottom},
    {ControlKind::StaticText, Control::PathCaption, "Caption", 10, 4, 60, 8, StyleNone, Fixed},
    {ControlKind::GroupBox, Control::Help, "Group", 150, 30, 40, 60, StyleNone, FollowRight},
    {ControlKind::StaticText, Control::RedReadout, "", 154, 40, 32, 12, AlignCenter | SunkenEdge | InGroup, Fixed},
    {ControlKind::StaticText, Control::PathLabel, "path", 10, 14, 130, 12, CenterVertically | SunkenEdge, GrowWide},
};

} // namespace

// The slots share only the constant tables above, so they can run alone or in another order. The
// placement is kept in scope beside its dialog, and the dialog is shown only where the keyboard
// focus has to move.
class TestTemplatePlacement : public QObject {
    Q_OBJECT

private slots:
    void dialogTakesTheCaptionFontAndSize()
    {
        QWidget dialog;
        const TemplatePlacement placement(dialog, kLayout, kControls);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("A template"));
        // A family that is not installed gives way to the system's UI font, at the template's size.
        QCOMPARE(dialog.font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        QCOMPARE(dialog.font().pointSize(), 11);
        const DialogUnits u = placement.units();
        QCOMPARE(placement.templateSize(), QSize(u.x(200), u.y(120)));
        // It starts at the template's size and may shrink to its least.
        QCOMPARE(placement.leastSize(), QSize(u.x(150), u.y(90)));
        QCOMPARE(dialog.minimumSize(), placement.leastSize());
        QCOMPARE(dialog.size(), placement.templateSize());
    }

    void listsFollowTheirStyle()
    {
        QWidget dialog;
        const TemplatePlacement placement(dialog, kLayout, kControls);
        auto* rows = control<QTableView>(dialog, Control::TableView);
        QCOMPARE(rows->accessibleName(), QStringLiteral("Rows"));
        QCOMPARE(rows->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!rows->isSortingEnabled());
        QVERIFY(!rows->horizontalHeader()->sectionsClickable());
        QVERIFY(!rows->horizontalHeader()->isSortIndicatorShown());
        QVERIFY(rows->frameShape() != QFrame::NoFrame);
        // TabStop shows as StrongFocus, which takes both Tab and click; the list without it,
        // further down, is left with ClickFocus and can still be focused by the mouse.
        QCOMPARE(rows->focusPolicy(), Qt::StrongFocus);

        auto* plain = control<QTableView>(dialog, Control::VideoCard);
        QCOMPARE(plain->accessibleName(), QStringLiteral("Plain rows"));
        QCOMPARE(plain->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(plain->frameShape(), QFrame::NoFrame);
        QCOMPARE(plain->focusPolicy(), Qt::ClickFocus);
    }

    void buttonsAndTabStops()
    {
        QWidget dialog;
        const TemplatePlacement placement(dialog, kLayout, kControls);
        auto* go = control<QPushButton>(dialog, Control::SelectProfile);
        auto* quiet = control<QPushButton>(dialog, Control::Export);
        QCOMPARE(go->text(), QStringLiteral("Go"));
        QVERIFY(!go->autoDefault() && !go->isDefault());
        QCOMPARE(go->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(quiet->focusPolicy(), Qt::ClickFocus);
        // Tab goes round the tab stops in the template's order, past the others.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        go->setFocus();
        // From Go, the first Tab reaches the table and the second wraps back to Go. Export and
        // VideoCard lie between them in the template but have no TabStop, so landing on either
        // would fail here.
        for (const Control next : {Control::TableView, Control::SelectProfile}) {
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
            QCOMPARE(dialog.focusWidget(), control(dialog, next));
        }
    }

    void staticTextsAndTheGroup()
    {
        QWidget dialog;
        const TemplatePlacement placement(dialog, kLayout, kControls);
        auto* caption = control<QLabel>(dialog, Control::PathCaption);
        // Both are QLabels to control(), so the cast tells them apart: the plain caption is no
        // ColourLabel, while the path with its sunken edge is one.
        QVERIFY(!qobject_cast<ColourLabel*>(caption));
        QCOMPARE(caption->text(), QStringLiteral("Caption"));
        QCOMPARE(caption->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(caption->frameShape(), QFrame::NoFrame);
        QVERIFY(caption->testAttribute(Qt::WA_TransparentForMouseEvents));

        auto* path = control<QLabel>(dialog, Control::PathLabel);
        QVERIFY(qobject_cast<ColourLabel*>(path));
        QCOMPARE(path->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(path->frameShadow(), QFrame::Sunken);
        // It alone takes the mouse, for its tooltip.
        QVERIFY(!path->testAttribute(Qt::WA_TransparentForMouseEvents));

        auto* readout = control<QLabel>(dialog, Control::RedReadout);
        QCOMPARE(readout->alignment(), Qt::AlignCenter);
        // InGroup makes the group box the label's parent, so its geometry counts from the group's
        // corner and not from the dialog's.
        auto* group = qobject_cast<QGroupBox*>(readout->parentWidget());
        QVERIFY(group);
        QCOMPARE(group->title(), QStringLiteral("Group"));
        QCOMPARE(group->focusPolicy(), Qt::NoFocus);
    }

    void placesFollowTheAnchors_data()
    {
        QTest::addColumn<QSize>("grown");
        QTest::newRow("template size") << QSize(0, 0);
        // These amounts are pixels added to the template's converted size, not dialog units.
        QTest::newRow("wider and taller") << QSize(90, 40);
        QTest::newRow("shrunk to the least") << QSize(-50, -30);
    }
    void placesFollowTheAnchors()
    {
        QFETCH(QSize, grown);
        QWidget dialog;
        const TemplatePlacement placement(dialog, kLayout, kControls);
        dialog.resize(placement.templateSize() + grown);
        // Called by hand after the resize: Qt holds back the resize event of a widget that is not
        // shown, so the test does not wait for one.
        placement.place();
        const DialogUnits u = placement.units();
        // Measured from the size the dialog really took, since resize() stops at the minimum size.
        // In the row that grows by 90 and 40, dx is 90 and dy is 40: a control that follows the
        // right edge moves 90 pixels, and the table gets 90 wider and 40 taller.
        const int dx = dialog.width() - u.x(200), dy = dialog.height() - u.y(120);
        QCOMPARE(control(dialog, Control::SelectProfile)->geometry(), QRect(u.x(150) + dx, u.y(10), u.x(40), u.y(14)));
        QCOMPARE(control(dialog, Control::Export)->geometry(), QRect(u.x(150) + dx, u.y(100) + dy, u.x(40), u.y(14)));
        QCOMPARE(control(dialog, Control::TableView)->geometry(), QRect(u.x(10), u.y(30), u.x(130) + dx, u.y(60) + dy));
        QCOMPARE(control(dialog, Control::VideoCard)->geometry(), QRect(u.x(10), u.y(95) + dy, u.x(60), u.y(20)));
        QCOMPARE(control(dialog, Control::PathCaption)->geometry(), QRect(u.x(10), u.y(4), u.x(60), u.y(8)));
        QCOMPARE(control(dialog, Control::PathLabel)->geometry(), QRect(u.x(10), u.y(14), u.x(130) + dx, u.y(12)));
        QCOMPARE(control(dialog, Control::Help)->geometry(), QRect(u.x(150) + dx, u.y(30), u.x(40), u.y(60)));
        // In the group, at its template place from the group's corner; it moves with the group.
        QWidget* readout = control(dialog, Control::RedReadout);
        // Each coordinate is converted before subtracting. Converting the difference, 4 units
        // across and 10 down, could round to another pixel.
        QCOMPARE(readout->geometry(), QRect(u.x(154) - u.x(150), u.y(40) - u.y(30), u.x(32), u.y(12)));
        // The readout is itself Fixed, yet it shifts by dx, because its parent group follows the
        // right edge.
        QCOMPARE(readout->mapTo(&dialog, QPoint(0, 0)).x(), u.x(154) + dx);
    }
};

QTEST_MAIN(TestTemplatePlacement)
#include "template_placement_test.moc"
