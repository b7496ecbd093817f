#pragma once

#include <array>

namespace rampolo {

// The main dialog's controls. Each widget's object name says which it is
// (controlName), so tests and accessibility tools find it by name.
enum class Control {
    SelectProfile,
    Export,
    Help,
    Curves,
    VideoCard,
    Close,
    TableView,
    PathLabel,
    PathCaption,
    RedReadout,
    GreenReadout,
    BlueReadout,
    None, // a caption that nothing refers to
};

inline constexpr const char* controlName(Control control)
{
    switch (control) {
    case Control::SelectProfile:
        return "selectProfileButton";
    case Control::Export:
        return "exportButton";
    case Control::Help:
        return "helpButton";
    case Control::Curves:
        return "curvesButton";
    case Control::VideoCard:
        return "videoCardButton";
    case Control::Close:
        return "closeButton";
    case Control::TableView:
        return "tableView";
    case Control::PathLabel:
        return "pathLabel";
    case Control::PathCaption:
        return "pathCaption";
    case Control::RedReadout:
        return "redReadout";
    case Control::GreenReadout:
        return "greenReadout";
    case Control::BlueReadout:
        return "blueReadout";
    case Control::None:
        return "";
    }
    return "";
}

// The read-out of a channel.
inline constexpr Control readoutControl(int channel)
{
    return channel == 0 ? Control::RedReadout : channel == 1 ? Control::GreenReadout : Control::BlueReadout;
}

enum class ControlKind { PushButton, ListView, StaticText, GroupBox };

// A static text's words start at its top left unless it says otherwise.
enum ControlStyle : unsigned {
    StyleNone = 0,
    TabStop = 1u << 0,
    AlignCenter = 1u << 1, // both ways
    CenterVertically = 1u << 2,
    SunkenEdge = 1u << 3,
    Border = 1u << 4,
    SingleSelection = 1u << 5,
    NoSortHeader = 1u << 6, // headings that neither sort nor take clicks
    InGroup = 1u << 7,      // a child of the group box before it
};

// How a control follows the dialog when it is made larger than the
// template: the table and the path line take the extra room, the button
// column keeps to the right edge and Close to the bottom.
enum Anchor : unsigned {
    Fixed = 0,
    FollowRight = 1u << 0,  // moves with the right edge
    FollowBottom = 1u << 1, // moves with the bottom edge
    GrowWide = 1u << 2,     // its right edge follows the dialog's
    GrowTall = 1u << 3,     // its bottom edge follows the dialog's
};

// One control of the template, in dialog units. A button's text marks its
// access key with '&', as Windows' templates do (Alt+S presses "&Select").
struct ControlLayout {
    ControlKind kind;
    Control control;
    const char* text; // a list's is its name for screen readers
    int x, y, width, height;
    unsigned style;
    unsigned anchors;
};

struct DialogLayout {
    const char* caption;
    const char* fontFamily;
    int fontPoints;
    int width, height;
    // The least the dialog may be made: the controls that grow give up the
    // room (a list scrolls), the others keep their size and anchors.
    int leastWidth, leastHeight;
};

// Dialog template 102: the main dialog's layout, in dialog units, in tab order.
// At its least the table is 202 x 215 units, a few columns and about fifteen
// rows, and Close comes up to 9 units under Video Card, the buttons' own
// spacing: at a scale factor of 2 the dialog then fits a 1280 x 1024 screen
// with a title bar, where the template's size would leave Close off-screen.
inline constexpr DialogLayout kMainDialog = {"Rampolo - Extract and display the VCGT values of an ICC/ICM profile file",
                                             "MS Sans Serif", 9, 453, 361, 300, 261};

inline constexpr std::array<ControlLayout, 13> kMainDialogControls = {{
    {ControlKind::PushButton, Control::SelectProfile, "&Select Profile", 379, 89, 55, 18, TabStop, FollowRight},
    {ControlKind::PushButton, Control::Export, "&Export Data", 379, 116, 55, 18, TabStop, FollowRight},
    {ControlKind::PushButton, Control::Help, "&Help", 379, 145, 55, 18, TabStop, FollowRight},
    {ControlKind::PushButton, Control::Curves, "&Curves", 379, 172, 55, 18, TabStop, FollowRight},
    {ControlKind::PushButton, Control::VideoCard, "&Video Card", 379, 199, 55, 18, TabStop, FollowRight},
    {ControlKind::PushButton, Control::Close, "C&lose", 379, 326, 55, 18, TabStop, FollowRight | FollowBottom},
    // Reachable with Tab after the buttons, so the keyboard can read it.
    {ControlKind::ListView, Control::TableView, "VCGT values", 7, 39, 355, 315,
     TabStop | SingleSelection | NoSortHeader | Border, GrowWide | GrowTall},
    {ControlKind::StaticText, Control::PathCaption, "ICC / ICM Profile", 8, 9, 89, 8, StyleNone, Fixed},
    {ControlKind::GroupBox, Control::None, "Gamma [128]", 378, 16, 55, 63, StyleNone, FollowRight},
    // The read-outs belong to the group above them and move with it.
    {ControlKind::StaticText, Control::RedReadout, "", 384, 28, 44, 15, AlignCenter | SunkenEdge | InGroup, Fixed},
    {ControlKind::StaticText, Control::GreenReadout, "", 384, 43, 44, 15, AlignCenter | SunkenEdge | InGroup, Fixed},
    {ControlKind::StaticText, Control::BlueReadout, "", 384, 58, 44, 15, AlignCenter | SunkenEdge | InGroup, Fixed},
    {ControlKind::StaticText, Control::PathLabel, "", 7, 20, 355, 14, CenterVertically | SunkenEdge, GrowWide},
}};

// A control's place in the template.
inline constexpr const ControlLayout& layoutOf(Control control)
{
    for (const ControlLayout& entry : kMainDialogControls)
        if (entry.control == control)
            return entry;
    return kMainDialogControls[0];
}

// The pixel size of one dialog unit, from the dialog font's average character
// width and height, as Windows converts them.
struct DialogUnits {
    int baseWidth;
    int baseHeight;
    int x(int units) const { return mulDiv(units, baseWidth, 4); }
    int y(int units) const { return mulDiv(units, baseHeight, 8); }
    static int mulDiv(int a, int b, int c) { return (a * b + c / 2) / c; }
};

// The least column widths and the font sizes of the dialog for a DPI; the
// columns grow past these to fit their texts in the fonts in use
// (column_widths.h).
struct LayoutMetrics {
    int indexColumn;
    int valueColumn;
    int gammaColumn;
    int pathFont;
    int readoutFont;

    static LayoutMetrics forDpi(int dpi)
    {
        const double s = dpi / 96.0;
        auto scaled = [s](int base) { return static_cast<int>(s * base); };
        return {scaled(42), scaled(60), scaled(74), scaled(14), scaled(20)};
    }
};

} // namespace rampolo
