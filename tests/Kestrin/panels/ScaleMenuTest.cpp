/*
 * Exercises a button that shows the scale of the current page and opens a menu to calibrate,
 * clear, copy or preset it. The tests open a document with a given number of pages, pop up the
 * menu, click items, and compare the session's scales, the undo name and the button's text. Items
 * are built when the menu opens, so a test has to open it again to see a change of state. Copying
 * uses the scale known at opening, while clearing asks for the current page at the click. The last
 * two tests deal with how a long label is cut to the button's width.
 */
#include <gtest/gtest.h>

#include "chrome/ChromeBarFixture.h"
#include "measure/ScalePreset.h"
#include "panels/ScaleMenu.h"

#include <QApplication>
#include <QTimer>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

class ScaleMenuTest : public ChromeBarFixture {
  protected:
    // Opens the button's menu where a user would see it; its items are built as it opens.
    QMenu& open(ScaleMenu& button) {
        // The button keeps one menu and refills it, so the reference returned stays good for later
        // openings and tests go on using it.
        QMenu& menu = *button.menu();
        menu.popup(button.mapToGlobal(QPoint(0, button.height())));
        return menu;
    }

    QMenu& submenu(QMenu& menu, const QString& group) {
        QAction* action = item(menu, group);
        EXPECT_TRUE(action && action->menu()) << group.toStdString();
        QMenu& sub = *action->menu();
        // Placed at the right edge of its item, whose geometry is taken from the parent menu; the
        // parent therefore has to be open already.
        sub.popup(menu.mapToGlobal(menu.actionGeometry(action).topRight()));
        return sub;
    }

    // One entry per page, nullopt where a page has no scale. Comparing the whole list also proves
    // that the other pages were left alone.
    QList<std::optional<ostrel::PageScale>> scales(const DocumentSession& session) {
        QList<std::optional<ostrel::PageScale>> all;
        for (int p = 0; p < session.pdfDocument().pageCount(); ++p) {
            all.append(session.state().scale(p));
        }
        return all;
    }
};

const QStringList groups = {QStringLiteral("Architectural"), QStringLiteral("Engineering"), QStringLiteral("Metric")};

} // namespace

TEST_F(ScaleMenuTest, ItemsFollowWhetherTheCurrentPageHasAScaleWhenTheMenuOpens) {
    DocumentSession& session = openPages(3);
    ScaleMenu button(session, *workspace);
    button.show();
    EXPECT_EQ(button.text(), "No scale");
    QMenu& menu = open(button);
    // Without a scale the item that copies it is missing, but both clearing items are there and,
    // as the loop below checks, enabled: clearing a bare page is allowed.
    EXPECT_EQ(itemTexts(menu), QStringList({"Calibrate\u2026", "Clear This Page", "Clear All Pages", "-"}) + groups);
    for (const QAction* action : menu.actions()) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    // The submenus must list the presets of their group in the same order, so a preset added to
    // the library needs no change here.
    for (const auto& [group, presets] : ostrel::ScalePreset::grouped()) {
        const QMenu* sub = item(menu, group)->menu();
        ASSERT_TRUE(sub);
        QStringList labels;
        for (const ostrel::ScalePreset& preset : presets) {
            labels.append(preset.label);
        }
        EXPECT_EQ(itemTexts(*sub), labels);
    }
    // Has to be closed before the next opening, since that is when the items are built again.
    menu.hide();

    // Page 0 is the current page of a freshly opened document, so the label changes at once, with
    // no need to open the menu.
    ASSERT_TRUE(session.applyScale(metric100(), {0}));
    EXPECT_EQ(button.text(), "1:100");
    open(button);
    EXPECT_EQ(itemTexts(menu), QStringList({"Calibrate\u2026", "Apply This Scale to All Pages", "Clear This Page",
                                            "Clear All Pages", "-"}) +
                                   groups);
    menu.hide();

    // Built anew at each opening: another page without a scale has no such item.
    session.applyViewState(1, false, 1);
    EXPECT_EQ(button.text(), "No scale");
    open(button);
    EXPECT_FALSE(item(menu, "Apply This Scale to All Pages"));
    menu.hide();
}

TEST_F(ScaleMenuTest, ClickingTheLabelOpensTheMenuWithItsItems) {
    DocumentSession& session = openPages(2);
    session.applyScale(quarterInch(), {0});
    ScaleMenu button(session, *workspace);
    button.show();
    QStringList seen;
    // The menu runs its own loop while open: look at it from there, then close it.
    QTimer::singleShot(0, &button, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            seen = itemTexts(*menu);
            menu->close();
        }
    });
    // Returns only after the menu has closed, by which time the timer's function has filled the
    // list. Had no menu come up, the list would be empty, and value(1) gives an empty string
    // rather than reading past the end.
    click(&button);
    EXPECT_EQ(seen.value(1), "Apply This Scale to All Pages");
    // Four commands, the separator and three groups make eight.
    EXPECT_EQ(seen.size(), 8);
}

TEST_F(ScaleMenuTest, APresetSetsTheCurrentPageOnlyAsOneStep) {
    DocumentSession& session = openPages(10);
    // The last argument is the page to make current, counted from 0. A page other than the first
    // shows that the preset follows the view.
    session.applyViewState(1, false, 2);
    ScaleMenu button(session, *workspace);
    button.show();
    QMenu& menu = open(button);
    QMenu& metric = submenu(menu, "Metric");
    const ostrel::ScalePreset& first = ostrel::ScalePreset::metric().front();
    clickItem(metric, first.label);

    // The scale stored is the preset's own with two fields filled in: its label, which the button
    // shows, and preset as its source.
    ostrel::PageScale expected = first.scale;
    expected.label = first.label;
    expected.source = ostrel::ScaleSource::preset;
    QList<std::optional<ostrel::PageScale>> want(10, std::nullopt);
    want[2] = expected;
    EXPECT_EQ(scales(session), want);
    EXPECT_EQ(button.text(), first.label);
    EXPECT_EQ(session.undoActionName(), "Set Scale");
    // One undo leaves nothing further to undo, so the preset was a single step.
    session.undo();
    EXPECT_FALSE(session.canUndo());
    EXPECT_EQ(scales(session), QList<std::optional<ostrel::PageScale>>(10, std::nullopt));
    EXPECT_EQ(button.text(), "No scale");
}

TEST_F(ScaleMenuTest, ApplyToAllPagesCopiesTheScaleAsItWasWhenTheMenuOpened) {
    DocumentSession& session = openPages(10);
    session.applyViewState(1, false, 4);
    ASSERT_TRUE(session.applyScale(quarterInch(), {4}));
    ScaleMenu button(session, *workspace);
    button.show();
    QMenu& menu = open(button);
    // The page's scale changes while the menu is open; the item copies the one it was built with.
    ASSERT_TRUE(session.applyScale(metric100(), {4}));
    clickItem(menu, "Apply This Scale to All Pages");
    // Page 4 is included: its metric scale is overwritten by the older one.
    EXPECT_EQ(scales(session), QList<std::optional<ostrel::PageScale>>(10, quarterInch()));
    EXPECT_EQ(session.undoActionName(), "Set Scale");
    // A single undo covers all ten pages. It returns page 4 to the metric scale it had just before
    // the click, not to the one copied, and leaves page 0 without any.
    session.undo();
    EXPECT_EQ(session.state().scale(4), metric100());
    EXPECT_EQ(session.state().scale(0), std::nullopt);
}

TEST_F(ScaleMenuTest, ClearingActsOnThePageCurrentWhenChosen) {
    DocumentSession& session = openPages(10);
    ScaleMenu button(session, *workspace);
    button.show();
    QList<int> all;
    for (int p = 0; p < 10; ++p) {
        all.append(p);
    }
    ASSERT_TRUE(session.applyScale(quarterInch(), all));

    QMenu& menu = open(button);
    session.applyViewState(1, false, 6); // the page changes while the menu is open
    clickItem(menu, "Clear This Page");
    // Page 6 is cleared although the menu was opened on page 0, and page 0 keeps its scale.
    EXPECT_EQ(session.state().scale(6), std::nullopt);
    EXPECT_EQ(session.state().scale(0), quarterInch());
    EXPECT_EQ(session.undoActionName(), "Clear Scale");
    EXPECT_EQ(button.text(), "No scale");

    open(button);
    clickItem(menu, "Clear All Pages");
    EXPECT_EQ(scales(session), QList<std::optional<ostrel::PageScale>>(10, std::nullopt));
    EXPECT_EQ(session.undoActionName(), "Clear Scale");
    // Undoes just the clearing of all pages. Page 9 gets its scale back, but page 6 had lost its
    // own in the step before and stays without.
    session.undo();
    EXPECT_EQ(session.state().scale(9), quarterInch());
    EXPECT_EQ(session.state().scale(6), std::nullopt);

    // On pages without a scale it is still a step, and the document counts as edited.
    session.setDirty(false);
    open(button);
    clickItem(menu, "Clear This Page");
    EXPECT_TRUE(session.isDirty());
    EXPECT_EQ(session.undoActionName(), "Clear Scale");
    EXPECT_EQ(button.text(), "No scale");
}

TEST_F(ScaleMenuTest, CalibrateSelectsTheCalibrateToolAsTheToolbarDoes) {
    DocumentSession& session = openPages(1);
    ScaleMenu button(session, *workspace);
    button.show();
    // Copying a snapshot is done here for its status message alone, so that there is something for
    // the tool change to remove.
    session.copySnapshot(0, ostrel::Rect2{0, 0, 50, 50});
    ASSERT_FALSE(session.statusHint().isEmpty());
    QMenu& menu = open(button);
    clickItem(menu, "Calibrate\u2026");
    EXPECT_EQ(workspace->tool(), ostrel::EditorTool::calibrate);
    // The side effects of selecting a tool: the message goes, the right edge stays as it was.
    EXPECT_EQ(session.statusHint(), QString());
    EXPECT_EQ(workspace->rightPanel(), std::nullopt);
}

TEST_F(ScaleMenuTest, TheLabelIsCutToTheWidthItIsGiven) {
    DocumentSession& session = openPages(1);
    ostrel::PageScale scale = metric100();
    scale.label = QStringLiteral("A calibrated scale with a rather long description of its drawing");
    ASSERT_TRUE(session.applyScale(scale, {0}));
    QWidget host;
    auto* button = new ScaleMenu(session, *workspace, &host);
    // Narrower than the long label needs, but with room for part of it.
    button->setMaximumWidth(160);
    host.resize(400, 40);
    host.show();
    // The host has no layout, so the button is sized by hand, to what it asks for within its
    // maximum: 160 here.
    button->resize(button->sizeHint().boundedTo(button->maximumSize()));
    EXPECT_EQ(button->width(), 160);
    // The text keeps the whole label, and what is drawn is separate. Without its last character,
    // the ellipsis, the drawn text has to be a beginning of the label.
    EXPECT_EQ(button->text(), scale.label);
    EXPECT_TRUE(button->shownText().endsWith(u'\u2026')) << button->shownText().toStdString();
    EXPECT_TRUE(scale.label.startsWith(button->shownText().chopped(1)));
    EXPECT_EQ(button->toolTip(), scale.label) << "the whole label where it is cut";
    // The least width must not grow with the label, or a layout could not make the button narrow
    // enough to cut it.
    EXPECT_LT(button->minimumSizeHint().width(), 160);

    // Lifts the limit. Once the label fits, the ellipsis goes and so does the tool tip, which is
    // there for cut labels.
    button->setMaximumWidth(QWIDGETSIZE_MAX);
    button->resize(button->sizeHint());
    EXPECT_EQ(button->shownText(), scale.label);
    EXPECT_EQ(button->toolTip(), QString());
}

TEST_F(ScaleMenuTest, ALabelShowsWholeAtTheWidthItAsksFor) {
    DocumentSession& session = openPages(1);
    QWidget host;
    auto* button = new ScaleMenu(session, *workspace, &host);
    host.resize(600, 40);
    host.show();
    const std::optional<ostrel::PageScale> calibrated =
        ostrel::PageScale::calibrated(100, 15.265, ostrel::LinearUnit::foot, std::nullopt);
    ASSERT_TRUE(calibrated);
    ostrel::PageScale scale = metric100();
    for (const QString& label : {calibrated->label, QStringLiteral("Calibrated 3.500 m"),
                                 QStringLiteral("Calibrated 1,250.125 mm"), QStringLiteral("1/4\" = 1'-0\""),
                                 QStringLiteral("1:100"), QStringLiteral("No scale")}) {
        // The label alone varies, with digits, commas, quotes and fractions of different widths.
        // The ratio stays that of the metric scale and has no part in the drawing.
        scale.label = label;
        ASSERT_TRUE(session.applyScale(scale, {0}));
        button->resize(button->sizeHint());
        EXPECT_EQ(button->shownText(), label) << label.toStdString();
        EXPECT_EQ(button->toolTip(), QString()) << label.toStdString();
        // A pixel less is cut, and says what it cut.
        button->resize(button->sizeHint().width() - 1, button->height());
        EXPECT_NE(button->shownText(), label) << label.toStdString();
        EXPECT_EQ(button->toolTip(), label) << label.toStdString();
    }
}
