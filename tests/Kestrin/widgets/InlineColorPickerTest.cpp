/*
 * Tests a colour picker that opens as a popup from a swatch button, driving it by mouse and
 * keyboard and watching what it reports to its caller. Harness plays the caller: it owns the bound
 * colour and records writes, commits, remembered colours and no-colour picks separately. The tests
 * rest on that separation. Sliders, the pad and the text fields write the colour live and leave
 * the popup open, while a swatch or OK also commits, remembers and closes. Parts of the popup are
 * found by object name, so those names are part of what the tests depend on.
 */
#include <gtest/gtest.h>

#include "markup/ColorSwatchPalette.h"
#include "widgets/InlineColorPicker.h"
#include "widgets/KestrinButtonStyle.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

using kestrin::InlineColorPicker;
using kestrin::InlineColorPickerFields;
using kestrin::KestrinButtonStyle;
using ostrel::RGBA;

namespace {

// Tests name only the options they change. Designated initializers must follow the order of
// declaration, so a reordering here breaks calls such as the one that sets isNoColor and then
// start.
struct Options {
    bool allowsNoColor = false;
    bool isNoColor = false;
    bool showsOpacity = false;
    RGBA start{0.2, 0.4, 0.6, 1};
    QList<RGBA> recent = {};
};

// A picker in a window, with the caller's side recorded: the bound colour, every
// write, commit, remembered colour and no-colour pick.
struct Harness {
    RGBA color;
    QList<RGBA> writes;
    QList<RGBA> commits;
    QList<RGBA> remembered;
    int noColorPicks = 0;
    QList<RGBA> recent = {};
    std::function<void()> afterWrite;
    // Declared after the recorded values and so destroyed before them. The picker is its child and
    // goes with it, while everything its callbacks refer to still exists.
    QWidget window;
    // Owned by the window, not by this pointer. A test that deletes the picker itself also sets
    // this to null.
    InlineColorPicker* picker = nullptr;

    explicit Harness(const Options& options = {}) : color(options.start), recent(options.recent) {
        InlineColorPickerFields fields;
        fields.label = QStringLiteral("Stroke");
        fields.color = [this] { return color; };
        fields.setColor = [this](const RGBA& c) {
            // The colour is stored before afterWrite runs, so a refresh from there already reads
            // the new value. afterWrite comes last because a test uses it to delete the picker
            // that was given this callback.
            color = c;
            writes.append(c);
            if (afterWrite) {
                afterWrite();
            }
        };
        fields.allowsNoColor = options.allowsNoColor;
        fields.isNoColor = options.isNoColor;
        fields.onNoColor = [this] { ++noColorPicks; };
        fields.showsOpacity = options.showsOpacity;
        fields.onCommit = [this](const RGBA& c) { commits.append(c); };
        picker = new InlineColorPicker(
            std::move(fields), {[this] { return recent; }, [this](const RGBA& c) { remembered.append(c); }},
            &window);
        picker->move(20, 20);
        window.resize(400, 200);
        window.show();
    }

    void open() { QTest::mouseClick(picker->swatchButton(), Qt::LeftButton); }
    QFrame* popover() const { return picker->popover(); }
    // Searches the popup at any depth. A missing part is reported with its name but does not stop
    // the test, and null is returned.
    template <typename T = QWidget> T* part(const char* name) const {
        T* widget = popover()->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QList<KestrinButtonStyle*> cells(const char* strip) const {
        // Direct children only, so widgets nested inside a cell are not counted. Tests address the
        // cells by index and so rely on the order in which they were added.
        return part(strip)->findChildren<KestrinButtonStyle*>(QString(), Qt::FindDirectChildrenOnly);
    }
    void expand() { QTest::mouseClick(part("moreToggle"), Qt::LeftButton); }
    // Replaces the whole text and presses Return. The old text is deleted by a key of its own, as
    // an empty `text` types nothing and would otherwise leave the selection in place.
    void type(const char* field, const QString& text) {
        auto* edit = part<QLineEdit>(field);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QString text(const char* field) const { return part<QLineEdit>(field)->text(); }
};

// Channels are compared within 1e-9, because conversions such as 161/255 or those through hue do
// not come out bit for bit.
void expectColor(const RGBA& actual, const RGBA& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-9);
    EXPECT_NEAR(actual.g, expected.g, 1e-9);
    EXPECT_NEAR(actual.b, expected.b, 1e-9);
    EXPECT_NEAR(actual.a, expected.a, 1e-9);
}

} // namespace

TEST(InlineColorPicker, OpensCollapsedOnTheBoundColourOrOnBlackForNoColour) {
    Harness h({.isNoColor = true, .start = {1, 0, 0, 1}});
    EXPECT_EQ(h.picker->swatchButton()->toolTip(), QStringLiteral("Stroke"));
    h.open();
    ASSERT_TRUE(h.picker->isPopoverOpen());
    EXPECT_EQ(h.popover()->width(), 220);
    EXPECT_FALSE(h.part("moreColors")->isVisible());
    h.expand();
    EXPECT_EQ(h.popover()->width(), 280);
    EXPECT_TRUE(h.part("moreColors")->isVisible());
    // With no colour set, the draft does not start from the bound red but from #14171A, which is
    // 20, 23 and 26 in the three fields.
    EXPECT_EQ(h.text("hexField"), QStringLiteral("#14171A"));
    EXPECT_EQ(h.text("RField"), QStringLiteral("20"));
    EXPECT_EQ(h.text("GField"), QStringLiteral("23"));
    EXPECT_EQ(h.text("BField"), QStringLiteral("26"));
    EXPECT_TRUE(h.writes.isEmpty()) << "opening and expanding write nothing";

    // Every opening starts collapsed again.
    h.popover()->close();
    h.open();
    EXPECT_FALSE(h.part("moreColors")->isVisible());
    EXPECT_EQ(h.popover()->width(), 220);
}

TEST(InlineColorPicker, PaletteHasSixteenSwatchesAndTheNoColourCellWhenAllowed) {
    for (const bool allowsNoColor : {false, true}) {
        Harness h({.allowsNoColor = allowsNoColor});
        h.open();
        const QList<KestrinButtonStyle*> cells = h.cells("paletteGrid");
        ASSERT_EQ(cells.size(), allowsNoColor ? 17 : 16);
        // The no-colour cell comes first when it is there and shifts every swatch by one place.
        const int first = allowsNoColor ? 1 : 0;
        EXPECT_EQ(cells[first]->toolTip(), ostrel::ColorSwatchPalette::standard[0].hexRGB());
        EXPECT_EQ(cells.last()->toolTip(), ostrel::ColorSwatchPalette::standard[15].hexRGB());
        // Eight to a row.
        EXPECT_EQ(cells[first + 8]->y(), cells[first + 16 - 8]->y());
        // Cell 8 stands below cell 7 and in the column of cell 0, so a row holds eight. With 17
        // cells the rows hold 8, 8 and 1.
        EXPECT_GT(cells[8]->y(), cells[7]->y());
        EXPECT_EQ(cells[8]->x(), cells[0]->x());
        if (allowsNoColor) {
            EXPECT_EQ(cells[0]->toolTip(), QStringLiteral("No Color"));
            EXPECT_GT(cells[16]->y(), cells[15]->y()) << "the 17th cell opens a third row";
        }
    }
}

TEST(InlineColorPicker, SwatchPickCommitsOpaqueWithoutTheOpacityRowAndKeepsTheDraftsOpacityWithIt) {
    const RGBA red = ostrel::ColorSwatchPalette::standard[4];
    for (const bool showsOpacity : {false, true}) {
        Harness h({.showsOpacity = showsOpacity, .start = {0.2, 0.4, 0.6, 0.5}});
        h.open();
        EXPECT_EQ(h.part("opacitySlider")->isVisible(), showsOpacity);
        QTest::mouseClick(h.cells("paletteGrid")[4], Qt::LeftButton);
        // The start colour is half transparent. With the opacity row the pick keeps that 0.5.
        // Without it the user could not see or change the opacity, so the pick is opaque.
        const RGBA expected{red.r, red.g, red.b, showsOpacity ? 0.5 : 1.0};
        // Exactly one write goes with the one commit, so a caller that counts changes sees a
        // single step.
        ASSERT_EQ(h.writes.size(), 1);
        expectColor(h.writes[0], expected);
        ASSERT_EQ(h.commits.size(), 1);
        expectColor(h.commits[0], expected);
        ASSERT_EQ(h.remembered.size(), 1);
        expectColor(h.remembered[0], expected);
        EXPECT_FALSE(h.picker->isPopoverOpen());
    }
}

TEST(InlineColorPicker, OpacitySliderWritesLiveDownToFivePercentWithoutCommitting) {
    Harness h({.showsOpacity = true});
    h.open();
    auto* slider = h.part<QSlider>("opacitySlider");
    EXPECT_EQ(h.part<QLabel>("opacityValue")->text(), QStringLiteral("100%"));
    slider->setFocus();
    // Changes the slider through its own keys, which needs no pixel positions: Page Down takes one
    // page step, Home goes to the minimum.
    QTest::keyClick(slider, Qt::Key_PageDown);
    ASSERT_EQ(h.writes.size(), 1);
    EXPECT_LT(h.writes[0].a, 1.0);
    QTest::keyClick(slider, Qt::Key_Home);
    ASSERT_EQ(h.writes.size(), 2);
    // The slider ends at 5 percent, not at 0, so the colour cannot be made fully invisible here.
    // The other three channels stay as they were.
    EXPECT_DOUBLE_EQ(h.color.a, 0.05);
    expectColor(h.color, {0.2, 0.4, 0.6, 0.05});
    EXPECT_EQ(h.part<QLabel>("opacityValue")->text(), QStringLiteral("5%"));
    EXPECT_TRUE(h.commits.isEmpty());
    EXPECT_TRUE(h.remembered.isEmpty());
    EXPECT_TRUE(h.picker->isPopoverOpen());
}

TEST(InlineColorPicker, HexEntryAppliesOnReturnOrApplyAndIgnoresWhatDoesNotParse) {
    Harness h({.showsOpacity = true, .start = {0.2, 0.4, 0.6, 0.5}});
    h.open();
    h.expand();

    // Five digits, letters that are not hexadecimal, a space between digits, and nothing at all.
    // None of them may write a colour or be corrected in the field.
    for (const char* bad : {"#12345", "zzzzzz", "#12 456", ""}) {
        h.type("hexField", QLatin1String(bad));
        EXPECT_TRUE(h.writes.isEmpty()) << bad;
        EXPECT_EQ(h.text("hexField"), QLatin1String(bad)) << "the text stays as typed";
    }

    // Spaces around the value and small letters are accepted, and the field then shows the normal
    // form. A1, B2 and C3 are 161, 178 and 195, and the opacity of 0.5 is kept.
    h.type("hexField", QStringLiteral(" #a1b2c3 "));
    ASSERT_FALSE(h.writes.isEmpty());
    expectColor(h.color, {161 / 255.0, 178 / 255.0, 195 / 255.0, 0.5});
    EXPECT_EQ(h.text("hexField"), QStringLiteral("#A1B2C3"));
    EXPECT_EQ(h.text("RField"), QStringLiteral("161"));
    EXPECT_TRUE(h.picker->isPopoverOpen()) << "Return in the field is not OK";
    EXPECT_TRUE(h.commits.isEmpty());
    EXPECT_TRUE(h.remembered.isEmpty());

    // Eight digits lose the last two; the Apply button does what Return does.
    auto* hex = h.part<QLineEdit>("hexField");
    hex->setFocus();
    // Typed here without type(), which would press Return and apply the text before the button is
    // clicked.
    QTest::keyClick(hex, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(hex, QStringLiteral("102030FF"));
    QTest::mouseClick(h.part("applyButton"), Qt::LeftButton);
    // The digits 10, 20 and 30 are 16, 32 and 48. The final FF is dropped and not read as opacity,
    // which stays at 0.5.
    expectColor(h.color, {16 / 255.0, 32 / 255.0, 48 / 255.0, 0.5});
    EXPECT_EQ(h.text("hexField"), QStringLiteral("#102030"));
}

TEST(InlineColorPicker, ComponentFieldsClampWholeNumbersAndIgnoreOtherText) {
    Harness h({.start = {0.2, 0.4, 0.6, 1}});
    h.open();
    h.expand();
    // The fields show channels from 0 to 255: 0.2 times 255 is 51.
    EXPECT_EQ(h.text("RField"), QStringLiteral("51"));

    h.type("RField", QStringLiteral("300"));
    EXPECT_NEAR(h.color.r, 1.0, 1e-9);
    EXPECT_EQ(h.text("RField"), QStringLiteral("255"));
    // Only red was clamped to 255, or FF. Green 0.4 and blue 0.6 are still 102 and 153, or 66 and
    // 99.
    EXPECT_EQ(h.text("hexField"), QStringLiteral("#FF6699"));

    h.type("GField", QStringLiteral("-5"));
    EXPECT_NEAR(h.color.g, 0.0, 1e-9);
    EXPECT_EQ(h.text("GField"), QStringLiteral("0"));

    // The edits above have already written, so the count is kept and compared instead of expecting
    // an empty list.
    const int writes = int(h.writes.size());
    h.type("BField", QStringLiteral("abc"));
    EXPECT_EQ(h.writes.size(), writes) << "text that is no whole number changes nothing";
    // Unlike the hex field, a component field goes back to the current value when its text is
    // refused: blue 0.6 is 153.
    EXPECT_EQ(h.text("BField"), QStringLiteral("153"));
    h.type("BField", QStringLiteral("12.5"));
    EXPECT_EQ(h.writes.size(), writes);
    EXPECT_TRUE(h.commits.isEmpty());
}

TEST(InlineColorPicker, RecentRowShowsUpToEightRememberedColours) {
    {
        Harness h;
        h.open();
        EXPECT_TRUE(h.cells("recentRow").isEmpty());
        EXPECT_FALSE(h.part("recentRow")->isVisible());
        const QList<QLabel*> labels = h.popover()->findChildren<QLabel*>();
        // With no remembered colours the heading has to be hidden along with the empty row.
        EXPECT_TRUE(std::none_of(labels.begin(), labels.end(), [](QLabel* l) {
            return l->isVisible() && l->text() == QStringLiteral("Recent");
        }));
    }
    QList<RGBA> twelve;
    for (int i = 0; i < 12; ++i) {
        // Twelve different reds, so that each cell can be matched to its place in the list.
        twelve.append({i / 12.0, 0.5, 0.5, 1});
    }
    Harness h({.recent = twelve});
    h.open();
    const QList<KestrinButtonStyle*> cells = h.cells("recentRow");
    ASSERT_EQ(cells.size(), 8);
    // The first eight of the twelve are shown, in the order given by the caller.
    EXPECT_EQ(cells[7]->toolTip(), twelve[7].hexRGB());
    EXPECT_TRUE(h.part("recentRow")->isVisible());
    // A recent colour acts like a swatch of the palette: it commits and closes the popup.
    QTest::mouseClick(cells[2], Qt::LeftButton);
    ASSERT_EQ(h.commits.size(), 1);
    expectColor(h.commits[0], twelve[2]);
    EXPECT_FALSE(h.picker->isPopoverOpen());
}

TEST(InlineColorPicker, PadClickSetsSaturationAndBrightnessFromItsCorners) {
    Harness h({.start = {0.2, 0.4, 0.6, 1}});
    h.open();
    h.expand();
    QWidget* pad = h.part("saturationBrightnessPad");
    // The hue of 0.2, 0.4, 0.6 is 210 degrees. It is read before the clicks, because the black
    // reached later has no hue of its own.
    const double hue = h.color.hsb().h;

    // The top right pixel stands for full saturation and full brightness. It has to give exactly 1
    // for both, though its x is one less than the width.
    QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(pad->width() - 1, 0));
    ASSERT_EQ(h.writes.size(), 1);
    expectColor(h.color, RGBA::fromHSB(hue, 1, 1, 1));

    // On the bottom row the brightness is 0, so the result is black at any saturation. A third of
    // the way across shows that x does not matter there.
    QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(pad->width() / 3, pad->height() - 1));
    expectColor(h.color, {0, 0, 0, 1});
    EXPECT_EQ(h.text("hexField"), QStringLiteral("#000000"));
    EXPECT_TRUE(h.commits.isEmpty());
}

TEST(InlineColorPicker, ClickingOutsideAfterAHueMoveKeepsTheLiveColourWithoutCommitting) {
    Harness h({.start = {0.2, 0.4, 0.6, 1}});
    h.open();
    h.expand();
    auto* hue = h.part<QSlider>("hueSlider");
    hue->setFocus();
    QTest::keyClick(hue, Qt::Key_PageUp);
    ASSERT_FALSE(h.writes.isEmpty());
    // Kept to show that closing does not put the start colour back: what was written live stays.
    const RGBA live = h.color;
    EXPECT_NE(live, (RGBA{0.2, 0.4, 0.6, 1}));
    EXPECT_EQ(h.text("hexField"), live.hexRGB());

    // Through the window system, where an open popup sees every press first.
    QTest::mouseClick(h.window.windowHandle(), Qt::LeftButton, {}, QPoint(390, 190));
    EXPECT_FALSE(h.picker->isPopoverOpen());
    EXPECT_EQ(h.color, live);
    EXPECT_TRUE(h.commits.isEmpty());
    EXPECT_TRUE(h.remembered.isEmpty());
}

TEST(InlineColorPicker, ACallerThatDropsThePickerOnAWriteStopsTheCommit) {
    Harness h;
    // Deletes the picker from inside its own write callback, as a caller might when it rebuilds
    // its controls on a change.
    h.afterWrite = [&h] {
        delete h.picker;
        h.picker = nullptr;
    };
    h.open();
    QTest::mouseClick(h.cells("paletteGrid")[3], Qt::LeftButton);
    EXPECT_EQ(h.picker, nullptr);
    // A swatch pick writes first and would then commit and remember. After the write the picker
    // has to notice that it is gone and touch nothing more.
    EXPECT_EQ(h.writes.size(), 1);
    EXPECT_TRUE(h.commits.isEmpty());
    EXPECT_TRUE(h.remembered.isEmpty());
}

TEST(InlineColorPicker, TheSwatchButtonAndEscapeCloseAnOpenPopup) {
    Harness h;
    h.open();
    ASSERT_TRUE(h.picker->isPopoverOpen());
    const QPoint swatch =
        h.picker->swatchButton()->mapTo(&h.window, h.picker->swatchButton()->rect().center());
    // Sent to the window and not to the button, so that the open popup gets the press first, as it
    // does for a real mouse. A click sent straight to the button would skip that.
    QTest::mouseClick(h.window.windowHandle(), Qt::LeftButton, {}, swatch);
    EXPECT_FALSE(h.picker->isPopoverOpen()) << "the press closes the popup and does not open it again";
    // A second, separate click opens it again, so the button is not left blocked by the click that
    // closed the popup.
    QTest::mouseClick(h.window.windowHandle(), Qt::LeftButton, {}, swatch);
    EXPECT_TRUE(h.picker->isPopoverOpen());

    QTest::keyClick(h.popover(), Qt::Key_Escape);
    EXPECT_FALSE(h.picker->isPopoverOpen());
    EXPECT_TRUE(h.writes.isEmpty());
    EXPECT_TRUE(h.commits.isEmpty());
}

TEST(InlineColorPicker, OkCommitsTheDraftAndNoColourOnlyReportsIt) {
    {
        Harness h({.start = {0.2, 0.4, 0.6, 1}});
        h.open();
        QTest::mouseClick(h.part("okButton"), Qt::LeftButton);
        // OK commits even though nothing was changed, with the colour the popup was opened on.
        ASSERT_EQ(h.commits.size(), 1);
        expectColor(h.commits[0], {0.2, 0.4, 0.6, 1});
        EXPECT_EQ(h.remembered.size(), 1);
        EXPECT_FALSE(h.picker->isPopoverOpen());
    }
    {
        Harness h({.start = {0.2, 0.4, 0.6, 1}});
        h.open();
        QTest::keyClick(h.popover(), Qt::Key_Return);
        EXPECT_EQ(h.commits.size(), 1) << "Return outside a text field is OK";
        EXPECT_FALSE(h.picker->isPopoverOpen());
    }
    {
        Harness h({.allowsNoColor = true});
        h.open();
        // Cell 0 is the no-colour cell. It reports through its own callback alone, so the bound
        // colour is neither written nor committed, and the popup closes.
        QTest::mouseClick(h.cells("paletteGrid")[0], Qt::LeftButton);
        EXPECT_EQ(h.noColorPicks, 1);
        EXPECT_TRUE(h.writes.isEmpty());
        EXPECT_TRUE(h.commits.isEmpty());
        EXPECT_TRUE(h.remembered.isEmpty());
        EXPECT_FALSE(h.picker->isPopoverOpen());
    }
}

TEST(InlineColorPicker, CallersRefreshingOnEveryWriteLeaveThePopupAndItsFieldsAlone) {
    Harness h({.isNoColor = true, .start = {0.2, 0.4, 0.6, 1}});
    // What the style bar does on every change of the colour: update in place.
    h.afterWrite = [&h] {
        h.picker->refresh();
        h.picker->setNoColor(false);
        h.picker->setLabel(QStringLiteral("Fill"));
    };
    h.open();
    h.expand();
    // The draft begins at the no-colour default, so this entry sets the hue: #336699 is 0.2, 0.4,
    // 0.6 with hue 210.
    h.type("hexField", QStringLiteral("#336699"));
    QWidget* pad = h.part("saturationBrightnessPad");
    QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(pad->width() - 1, 0));
    ASSERT_GE(h.writes.size(), 2);
    EXPECT_TRUE(h.picker->isPopoverOpen());
    EXPECT_EQ(h.popover()->width(), 280);
    EXPECT_EQ(h.text("hexField"), h.color.hexRGB());
    // The corner click keeps the hue of 210 from the typed colour. Had a refresh during the write
    // reset the draft, another hue would come out.
    expectColor(h.color, RGBA::fromHSB(210, 1, 1, 1));
    EXPECT_EQ(h.picker->swatchButton()->toolTip(), QStringLiteral("Fill"));
}
