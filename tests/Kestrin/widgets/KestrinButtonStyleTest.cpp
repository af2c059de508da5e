/*
 * Checks the colours of the dark chrome and how a rounded button picks its fill and accepts
 * clicks. The fill rule is first tested as a static function over a table of states, then again on
 * a live button whose hover and press come from delivered events, so the two halves together show
 * that the widget feeds its real state into that rule. Expected colours are built with the same
 * withOpacity helper the theme uses, and each live test makes its own window so no hover or press
 * carries over.
 */
#include <gtest/gtest.h>

#include "widgets/KestrinButtonStyle.h"
#include "widgets/KestrinTheme.h"
#include "widgets/SystemColors.h"

#include <QSignalSpy>
#include <QTest>

using kestrin::KestrinButtonStyle;
using kestrin::KestrinButtonSurface;

namespace {

// Built from the system label colour rather than a literal, so the expected panel fills follow
// whatever that colour is where the test runs.
QColor primaryAt(qreal opacity) {
    return kestrin::withOpacity(kestrin::systemColor(kestrin::SystemColor::label), opacity);
}

QColor whiteAt(qreal opacity) {
    return kestrin::withOpacity(Qt::white, opacity);
}

// A 40 × 30 button with a 10 px radius, shown in a window of its own.
struct ShownButton {
    QWidget window;
    // Owned by the window as its child, so nothing here deletes it.
    KestrinButtonStyle* button;
    explicit ShownButton(KestrinButtonSurface surface, bool selected = false) {
        // The button is created before show() because a child added to a window that is already
        // visible stays hidden until it is shown itself.
        button = new KestrinButtonStyle(selected, surface, 10, &window);
        button->setGeometry(20, 20, 40, 30);
        window.resize(100, 80);
        window.show();
    }
};

} // namespace

TEST(KestrinTheme, ChromeColoursAreTheFixedValues) {
    using namespace kestrin::KestrinTheme;
    EXPECT_EQ(chrome(), QColor::fromRgbF(0.145f, 0.176f, 0.227f));
    EXPECT_EQ(accent(), QColor::fromRgbF(0.2f, 0.47f, 0.9f));
    // The fractions 0.2, 0.47 and 0.9 of full scale come out as 51, 120 and 230, which are 33, 78
    // and e6 in hex.
    EXPECT_EQ(accent().name(), QStringLiteral("#3378e6"));
    EXPECT_EQ(canvas(), QColor::fromRgbF(0.42f, 0.45f, 0.49f));
    EXPECT_EQ(tabActive(), QColor::fromRgbF(0.23f, 0.27f, 0.34f));
    // An idle tab is the chrome showing through white, not an opaque grey.
    EXPECT_EQ(tabIdle().rgb(), QColor(Qt::white).rgb());
    // The tolerance is finer than one 8-bit step (about 0.004), so an alpha rounded to 13/255,
    // about 0.051, would fail.
    EXPECT_NEAR(tabIdle().alphaF(), 0.05, 1e-4);
    // Taking the address only compiles while accent() returns a reference.
    EXPECT_EQ(&accent(), &accent()) << "one shared colour, not a copy per use";
}

TEST(KestrinButtonStyle, FillFollowsSelectedThenPressedThenHoverOnEachSurface) {
    const auto chrome = KestrinButtonSurface::chrome;
    const auto panel = KestrinButtonSurface::panel;
    const QColor accent = kestrin::KestrinTheme::accent();
    struct Case {
        bool selected, pressed, hovering;
        KestrinButtonSurface surface;
        QColor fill;
    };
    // Selection outranks press and press outranks hover: {false, true, true, chrome} expects white
    // at 0.18, not the 0.1 of hovering. The surface matters only for an unselected button that is
    // pressed or hovered; the selected rows give the same accent on both.
    const Case cases[] = {
        {true, true, true, chrome, kestrin::withOpacity(accent, 0.78)},
        {true, true, false, panel, kestrin::withOpacity(accent, 0.78)},
        {true, false, true, panel, accent},
        {true, false, false, chrome, accent},
        {false, true, true, panel, primaryAt(0.14)},
        {false, true, false, panel, primaryAt(0.14)},
        {false, true, true, chrome, whiteAt(0.18)},
        {false, true, false, chrome, whiteAt(0.18)},
        {false, false, true, panel, primaryAt(0.08)},
        {false, false, true, chrome, whiteAt(0.1)},
        {false, false, false, panel, QColor(Qt::transparent)},
        {false, false, false, chrome, QColor(Qt::transparent)},
    };
    for (const Case& c : cases) {
        const QColor fill = KestrinButtonStyle::fill(c.selected, c.pressed, c.hovering, c.surface);
        // rgba() compares the packed 8-bit channels, whereas == on QColor also compares the colour
        // spec and the finer 16-bit components. An idle fill must therefore be transparent black,
        // not just any colour with alpha 0.
        EXPECT_EQ(fill.rgba(), c.fill.rgba()) << "selected " << c.selected << " pressed " << c.pressed
                                              << " hovering " << c.hovering << " surface " << int(c.surface);
    }
}

TEST(KestrinButtonStyle, HoverAndPressComeFromRealEvents) {
    ShownButton shown(KestrinButtonSurface::chrome);
    KestrinButtonStyle* button = shown.button;
    EXPECT_EQ(button->fill().alpha(), 0);

    // The button sits at (20, 20) in the window, so its local point (5, 5) is (25, 25) there.
    // sendEvent delivers at once, which lets the next line check the result.
    QEnterEvent enter(QPointF(5, 5), QPointF(25, 25), QPointF(25, 25));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->isHovering());
    EXPECT_EQ(button->fill().rgba(), whiteAt(0.1).rgba());

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(button->fill().rgba(), whiteAt(0.18).rgba()) << "pressed wins over hovered";
    // The release must come before the leave below; a button still held down would keep its
    // pressed fill and not return to alpha 0.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 15));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->isHovering());
    EXPECT_EQ(button->fill().alpha(), 0);

    button->setSelected(true);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(button->fill().rgba(), kestrin::withOpacity(kestrin::KestrinTheme::accent(), 0.78).rgba());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(button->fill(), kestrin::KestrinTheme::accent());
}

TEST(KestrinButtonStyle, ClicksCountInsideTheRoundedCornerOnly) {
    ShownButton shown(KestrinButtonSurface::panel);
    QSignalSpy clicks(shown.button, &QAbstractButton::clicked);
    // Radius 10: the top-left corner's circle is centred at (10, 10). The pixel
    // (2, 2), centre (2.5, 2.5), lies 10.6 from it, outside the arc; (3, 3) lies
    // 9.2 from it, inside. Both are inside the widget's rectangle.
    struct Case {
        QPoint at;
        bool counts;
    };
    // The other corners mirror the first in a 40 × 30 widget: x becomes 39 - x and y becomes 29 -
    // y, so (2, 2) maps to (37, 27). The last row hits the middle of each side, on the outermost
    // pixels, where the rounding cuts nothing away.
    const Case cases[] = {
        {{2, 2}, false},  {{3, 3}, true},  {{37, 2}, false},  {{36, 3}, true},
        {{2, 27}, false}, {{3, 26}, true}, {{37, 27}, false}, {{36, 26}, true},
        {{0, 15}, true},  {{20, 0}, true}, {{39, 15}, true},  {{20, 29}, true},
    };
    for (const Case& c : cases) {
        // The spy keeps adding up across cases, so it is emptied before each click.
        clicks.clear();
        QTest::mouseClick(shown.button, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(clicks.count(), c.counts ? 1 : 0) << c.at.x() << "," << c.at.y();
    }
}

TEST(KestrinButtonStyle, LabelTakesNoClicksAndIsNeverRecoloured) {
    ShownButton shown(KestrinButtonSurface::chrome, true);
    auto* label = new QWidget;
    label->setFixedSize(40, 30);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    shown.button->setLabel(label);
    shown.button->setEnabled(true);
    QSignalSpy clicks(shown.button, &QAbstractButton::clicked);
    // The click is aimed at the label itself, yet it has to count as exactly one click of the
    // button.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(shown.button->sizeHint(), QSize(40, 30));
}
