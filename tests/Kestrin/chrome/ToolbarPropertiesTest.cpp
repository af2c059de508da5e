/*
 * Checks the style bar in the toolbar's first row: which controls it shows, which values they
 * display, and what a choice in them changes. The bar edits the selected markups as an undoable
 * step, or with no selection the default style of the current tool, which leaves no undo step.
 * With neither to edit it shows a summary of the document. The tests trigger menu items directly
 * and read the result from the session, the workspace and the bar, which refreshes in place while
 * its document stays active.
 */
#include "workspace/LaunchFixture.h"

#include "chrome/ToolbarChrome.h"
#include "chrome/ToolbarProperties.h"
#include "editing/MarkupCommand.h"
#include "markup/FontFace.h"
#include "session/PointerScript.h"
#include "support/NumberFormat.h"
#include "widgets/InlineColorPicker.h"
#include "widgets/KestrinButtonStyle.h"
#include "workspace/StyleEdits.h"

#include <QFrame>
#include <QLayout>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace kestrin;
using ostrel::EditorTool;
using ostrel::MarkupKind;
using ostrel::RGBA;

namespace {

// A toolbar over an untitled one-page document, with the style bar it shows for it.
class ToolbarPropertiesTest : public LaunchFixture {
  protected:
    // Has no parent widget, so the fixture owns it and must destroy it by hand before the
    // workspace goes.
    std::unique_ptr<ToolbarChrome> toolbar;
    // Borrowed from the workspace, which owns it: the pointer must not be used once that document
    // is closed.
    DocumentSession* session = nullptr;

    void SetUp() override {
        LaunchFixture::SetUp();
        // Makes the new document the active one, which is what gives the toolbar a style bar.
        workspace->newDocument();
        session = workspace->active();
        ASSERT_NE(session, nullptr);
        toolbar = std::make_unique<ToolbarChrome>(*workspace);
        toolbar->resize(1400, 102);
        toolbar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(toolbar.get()));
    }

    void TearDown() override {
        // The toolbar holds on to the workspace it was built with, so it goes first.
        toolbar.reset();
        LaunchFixture::TearDown();
    }

    // Asks the toolbar anew at each call, because the bar is replaced when another document
    // becomes active and is null when none is open.
    ToolbarProperties* bar() const { return toolbar->styleBar(); }

    // Adds a markup of the kind, changed by `change`, and returns its id.
    QUuid add(MarkupKind kind, int serial, const std::function<void(ostrel::Markup&)>& change = {}) {
        ostrel::Markup markup = kestrin::testing::markupOn(kind, 0, serial);
        if (change) {
            change(markup);
        }
        // Goes through an undoable command, so after an add the session can undo and its undo name
        // is that of the add. Tests that look at undo names have to allow for this.
        session->perform(ostrel::MarkupCommand::addMarkup(markup));
        return markup.id;
    }

    // Returns a copy of the markup as it is now, so tests call it again after an edit and do not
    // keep the result.
    ostrel::Markup markup(const QUuid& id) const {
        for (const ostrel::Markup& m : session->state().markups) {
            if (m.id == id) {
                return m;
            }
        }
        // A function that returns a value cannot use ASSERT, so an unknown id is recorded as a
        // failure and an empty markup lets the test run on.
        ADD_FAILURE() << "no markup " << id.toString().toStdString();
        return {};
    }

    // Looks at the widget's own flag and not at its parents. A control inside a hidden container
    // still counts as shown, which is why the container is checked separately.
    static bool shown(const QWidget* widget) { return !widget->isHidden(); }

    static QStringList items(const QToolButton* menu) {
        QStringList titles;
        for (const QAction* action : menu->menu()->actions()) {
            titles.append(action->text());
        }
        return titles;
    }

    // Returns a list so that no check mark, or two at once, can be told apart from the one
    // expected.
    static QStringList checkedItems(const QToolButton* menu) {
        QStringList titles;
        for (const QAction* action : menu->menu()->actions()) {
            if (action->isChecked()) {
                titles.append(action->text());
            }
        }
        return titles;
    }

    static void choose(QToolButton* menu, const QString& title) {
        for (QAction* action : menu->menu()->actions()) {
            if (action->text() == title) {
                // Runs the item without opening the menu. The loop must end right after it, since
                // the choice may rebuild the menu and remove the items being walked.
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no item " << title.toStdString();
    }

    // The optional controls shown: "fill", "ends", "text", "readout".
    QStringList optionalControls() const {
        // The names are added in a fixed order, fill, ends, text, readout, and the expected lists
        // have to follow it.
        QStringList shownControls;
        if (shown(bar()->fillPicker())) {
            shownControls.append("fill");
        }
        // The two line ending menus come and go together, so one entry can speak for both.
        EXPECT_EQ(shown(bar()->lineStartMenu()), shown(bar()->lineEndMenu()));
        if (shown(bar()->lineEndMenu())) {
            shownControls.append("ends");
        }
        const bool text = shown(bar()->fontMenu());
        // The font menu decides for the text group, and the other four must agree with it. The
        // casts give the braces one common type, which the loop needs.
        for (const QWidget* widget : {static_cast<const QWidget*>(bar()->fontSizeMenu()),
                                      static_cast<const QWidget*>(bar()->boldToggle()),
                                      static_cast<const QWidget*>(bar()->italicToggle()),
                                      static_cast<const QWidget*>(bar()->alignmentMenu())}) {
            EXPECT_EQ(shown(widget), text);
        }
        if (text) {
            shownControls.append("text");
        }
        if (shown(bar()->readout())) {
            shownControls.append("readout");
        }
        return shownControls;
    }

    void expectAlwaysShownControls() const {
        // The controls and the summary share the bar, and exactly one of them may be up.
        EXPECT_TRUE(shown(bar()->controls()));
        EXPECT_FALSE(shown(bar()->summary()));
        for (const QWidget* widget :
             {static_cast<const QWidget*>(bar()->strokePicker()), static_cast<const QWidget*>(bar()->lineWidthMenu()),
              static_cast<const QWidget*>(bar()->lineStyleMenu()), static_cast<const QWidget*>(bar()->opacityMenu()),
              static_cast<const QWidget*>(bar()->propertiesButton())}) {
            EXPECT_TRUE(shown(widget));
        }
    }

    // The placeholder lets a failed comparison print something readable when there is nothing to
    // undo.
    QString undoName() const { return session->undoActionName().value_or(QStringLiteral("(none)")); }
};

TEST_F(ToolbarPropertiesTest, OptionalControlsFollowTheKindOfTheFirstSelectedMarkup) {
    const struct {
        MarkupKind kind;
        QStringList controls;
    } table[] = {
        {MarkupKind::pen, {}},
        {MarkupKind::highlight, {"fill"}},
        {MarkupKind::textBox, {"fill", "text"}},
        {MarkupKind::callout, {"fill", "text"}},
        {MarkupKind::cloud, {"fill"}},
        {MarkupKind::cumulus, {"fill", "text"}},
        {MarkupKind::rectangle, {"fill"}},
        {MarkupKind::ellipse, {"fill"}},
        {MarkupKind::line, {"ends"}},
        {MarkupKind::arrow, {"ends"}},
        {MarkupKind::polyline, {}},
        {MarkupKind::polygon, {"fill"}},
        {MarkupKind::length, {"ends", "readout"}},
        {MarkupKind::polylength, {"readout"}},
        {MarkupKind::area, {"fill", "readout"}},
        {MarkupKind::count, {"fill", "text", "readout"}},
    };
    // Ties the table to the full set of kinds: a kind added without a row here fails at once
    // instead of going untested.
    ASSERT_EQ(std::size(table), ostrel::allCases<MarkupKind>().size());
    int serial = 0;
    for (const auto& row : table) {
        const QUuid id = add(row.kind, ++serial);
        // The earlier markups stay in the document and just the selection moves on, so the bar
        // must go by the selected one.
        session->setSelection({id});
        SCOPED_TRACE(ostrel::name(row.kind).toStdString());
        EXPECT_EQ(bar()->activeKind(), row.kind);
        expectAlwaysShownControls();
        EXPECT_EQ(optionalControls(), row.controls);
    }
    const QUuid measured = add(MarkupKind::length, ++serial);
    session->setSelection({measured});
    // Stops the test before the next line reads a measurement that is not there.
    ASSERT_TRUE(markup(measured).measurement.has_value());
    EXPECT_EQ(bar()->readout()->text(), markup(measured).measurement->display);

    // The tool's kind decides without a selection.
    session->setSelection({});
    // Gives the same two groups as a selected text box in the table above, this time taken from
    // the tool alone.
    workspace->setTool(EditorTool::textBox);
    expectAlwaysShownControls();
    EXPECT_EQ(optionalControls(), QStringList({"fill", "text"}));
}

TEST_F(ToolbarPropertiesTest, WithNothingToEditTheBarSumsUpTheDocument) {
    // The pointer draws nothing and so has no style to edit. With an empty selection that leaves
    // the summary, as it does for the hand below.
    ASSERT_EQ(workspace->tool(), EditorTool::pointer);
    EXPECT_FALSE(shown(bar()->controls()));
    EXPECT_TRUE(shown(bar()->summary()));
    EXPECT_EQ(bar()->nameLabel()->text(), QStringLiteral("Untitled"));
    EXPECT_EQ(bar()->pagesLabel()->text(), QStringLiteral("1 pages"));
    EXPECT_EQ(bar()->scaleLabel()->text(), QStringLiteral("No scale"));
    EXPECT_EQ(bar()->toolTip(), QStringLiteral("Properties"));

    // The name changes with no change of tool or selection, so the bar has to notice the session's
    // own change.
    session->setDisplayName(QStringLiteral("Level 2 plan.pdf"));
    EXPECT_EQ(bar()->nameLabel()->text(), QStringLiteral("Level 2 plan.pdf")) << "refreshed in place";

    workspace->setTool(EditorTool::hand);
    EXPECT_TRUE(shown(bar()->summary()));
}

TEST_F(ToolbarPropertiesTest, SelectedIdsWithoutMarkupsShowTheBasicControlsThatChangeNothing) {
    // A fresh id matches no markup: the selection is not empty, yet it gives no kind to show
    // controls for.
    session->setSelection({QUuid::createUuid()});
    expectAlwaysShownControls();
    EXPECT_EQ(bar()->activeKind(), std::nullopt);
    EXPECT_TRUE(optionalControls().isEmpty());
    // With no markup to read, the bar falls back to the standard style of a rectangle.
    const ostrel::MarkupStyle standard = ostrel::MarkupStyle::standard(MarkupKind::rectangle);
    EXPECT_EQ(bar()->lineWidthMenu()->text(), ostrel::formatFixed(standard.lineWidth, 0));

    // Copied before the choice, to show that it does not slip through to the tool defaults when
    // the selection has nothing to change.
    const auto toolStyles = workspace->toolStyles();
    choose(bar()->lineWidthMenu(), QStringLiteral("6.0 pt"));
    EXPECT_FALSE(session->canUndo());
    EXPECT_EQ(workspace->toolStyles(), toolStyles);
    // The refused choice must not linger on the button, which still shows the standard width.
    EXPECT_EQ(bar()->lineWidthMenu()->text(), ostrel::formatFixed(standard.lineWidth, 0));
}

TEST_F(ToolbarPropertiesTest, MenusListTheirValues) {
    workspace->setTool(EditorTool::textBox);
    // The items carry one decimal, while the button itself shows the width with none, as in \"2\"
    // for 2.0.
    EXPECT_EQ(items(bar()->lineWidthMenu()), QStringList({"0.5 pt", "1.0 pt", "1.5 pt", "2.0 pt", "3.0 pt", "4.0 pt",
                                                          "6.0 pt", "8.0 pt", "12.0 pt"}));
    EXPECT_EQ(items(bar()->lineStyleMenu()), QStringList({"Solid", "Dashed", "Dotted", "Cloud"}));
    EXPECT_EQ(items(bar()->opacityMenu()), QStringList({"25%", "50%", "75%", "100%"}));
    // The ending menus are hidden for a text box, yet they are filled all the same, so their items
    // can be read here.
    EXPECT_EQ(items(bar()->lineStartMenu()), QStringList({"Start: None", "Start: Open Arrow", "Start: Closed Arrow"}));
    EXPECT_EQ(items(bar()->lineEndMenu()), QStringList({"End: None", "End: Open Arrow", "End: Closed Arrow"}));
    EXPECT_EQ(items(bar()->fontMenu()), QStringList({"Helvetica", "Helvetica-Bold", "Times-Roman", "Courier"}));
    EXPECT_EQ(items(bar()->fontSizeMenu()), QStringList({"8 pt", "10 pt", "12 pt", "14 pt", "18 pt", "24 pt", "36 pt"}));
    EXPECT_EQ(items(bar()->alignmentMenu()), QStringList({"Left", "Center", "Right"}));

    const std::pair<QToolButton*, const char*> menus[] = {
        {bar()->lineWidthMenu(), "Line width"}, {bar()->lineStyleMenu(), "Line style"},
        {bar()->opacityMenu(), "Opacity"},      {bar()->lineStartMenu(), "Line start"},
        {bar()->lineEndMenu(), "Line end"},     {bar()->fontMenu(), "Font"},
        {bar()->fontSizeMenu(), "Font size"},   {bar()->alignmentMenu(), "Alignment"},
    };
    for (const auto& [menu, tooltip] : menus) {
        EXPECT_EQ(menu->toolTip(), QString::fromLatin1(tooltip));
        EXPECT_EQ(menu->popupMode(), QToolButton::InstantPopup);
    }
    EXPECT_EQ(bar()->strokePicker()->swatchButton()->toolTip(), QStringLiteral("Stroke color"));
    EXPECT_EQ(bar()->fillPicker()->swatchButton()->toolTip(), QStringLiteral("Fill color"));
    EXPECT_EQ(bar()->boldToggle()->toolTip(), QStringLiteral("Bold"));
    EXPECT_EQ(bar()->italicToggle()->toolTip(), QStringLiteral("Italic"));
    EXPECT_EQ(bar()->propertiesButton()->toolTip(), QStringLiteral("Show Properties panel (Ctrl+Alt+4)"));
}

TEST_F(ToolbarPropertiesTest, EachMenuChecksTheShownValueAndNoneWhenItIsNotListed) {
    // Sets each menu's property to a value that its list contains, so that exactly one item per
    // menu can be checked.
    const QUuid box = add(MarkupKind::textBox, 1, [](ostrel::Markup& m) {
        m.style.lineWidth = 3;
        m.style.opacity = 0.5;
        m.style.pattern = ostrel::MarkupStrokePattern::dashed;
        m.style.lineStart = ostrel::MarkupLineEnding::openArrow;
        m.style.lineEnd = ostrel::MarkupLineEnding::closedArrow;
        m.style.fontName = QStringLiteral("Times-Roman");
        m.style.fontSize = 18;
        m.style.textAlignment = ostrel::MarkupTextAlignment::center;
    });
    session->setSelection({box});
    const std::pair<QToolButton*, QString> shownValues[] = {
        {bar()->lineWidthMenu(), "3.0 pt"},         {bar()->lineStyleMenu(), "Dashed"},
        {bar()->opacityMenu(), "50%"},              {bar()->lineStartMenu(), "Start: Open Arrow"},
        {bar()->lineEndMenu(), "End: Closed Arrow"}, {bar()->fontMenu(), "Times-Roman"},
        {bar()->fontSizeMenu(), "18 pt"},           {bar()->alignmentMenu(), "Center"},
    };
    for (const auto& [menu, title] : shownValues) {
        EXPECT_EQ(checkedItems(menu), QStringList{title}) << menu->toolTip().toStdString();
    }

    // The check follows a choice, and choosing the checked item again keeps it.
    choose(bar()->lineWidthMenu(), QStringLiteral("6.0 pt"));
    EXPECT_EQ(checkedItems(bar()->lineWidthMenu()), QStringList{"6.0 pt"});
    // Qt flips the mark of a checkable item that is triggered again, unless an exclusive group
    // holds it. The width stays the same here, so the mark must survive without help from a
    // change.
    choose(bar()->lineWidthMenu(), QStringLiteral("6.0 pt"));
    EXPECT_EQ(checkedItems(bar()->lineWidthMenu()), QStringList{"6.0 pt"});
    EXPECT_EQ(markup(box).style.lineWidth, 6.0);

    // Comes from outside the bar with a width between the listed 4 and 6, so no item may keep a
    // mark.
    workspace->applyStyleEdit(session, StyleEdits::lineWidth(4.5));
    EXPECT_EQ(checkedItems(bar()->lineWidthMenu()), QStringList());
    EXPECT_EQ(bar()->lineWidthMenu()->text(), "4") << "printf rounds 4.5 to even";

    // The tool's default style with nothing selected.
    session->setSelection({});
    workspace->setTool(EditorTool::rectangle);
    // These marks come from the rectangle's standard style, since the edits above went to a markup
    // and not to the tool.
    EXPECT_EQ(checkedItems(bar()->lineWidthMenu()), QStringList{"2.0 pt"});
    EXPECT_EQ(checkedItems(bar()->opacityMenu()), QStringList{"100%"});
}

TEST_F(ToolbarPropertiesTest, CloudFromTheBarGivesTheIntensityThePanelGives) {
    // Starts with no intensity, where a cloud pattern alone would leave the value at 0. Picking
    // Cloud must raise it to 2.
    const QUuid box = add(MarkupKind::rectangle, 1, [](ostrel::Markup& m) { m.style.cloudIntensity = 0; });
    session->setSelection({box});
    choose(bar()->lineStyleMenu(), QStringLiteral("Cloud"));
    EXPECT_EQ(markup(box).style.pattern, ostrel::MarkupStrokePattern::cloud);
    EXPECT_EQ(markup(box).style.cloudIntensity, 2.0);
    EXPECT_EQ(checkedItems(bar()->lineStyleMenu()), QStringList{"Cloud"});
    // The last step still bears the name of the line style, so the raised intensity has not become
    // a later step of its own.
    EXPECT_EQ(undoName(), "Line Style");
}

TEST_F(ToolbarPropertiesTest, TheToolsLineWidthBecomesItsDefaultWithoutAnUndoStep) {
    workspace->setTool(EditorTool::rectangle);
    expectAlwaysShownControls();
    EXPECT_EQ(optionalControls(), QStringList({"fill"}));
    // Nothing is selected and the tool has a kind, so the values shown and edited here are the
    // tool's defaults.
    EXPECT_EQ(bar()->lineWidthMenu()->text(), "2");
    EXPECT_EQ(bar()->opacityMenu()->text(), "100%");

    choose(bar()->lineWidthMenu(), QStringLiteral("1.5 pt"));
    // The stored value is checked as well, because the text would not give the change away: 2.0
    // and 1.5 both show as \"2\".
    EXPECT_EQ(workspace->toolStyles().value(MarkupKind::rectangle).lineWidth, 1.5);
    EXPECT_EQ(bar()->lineWidthMenu()->text(), "2") << "printf rounds 1.5 to even";
    choose(bar()->lineWidthMenu(), QStringLiteral("3.0 pt"));
    EXPECT_EQ(bar()->lineWidthMenu()->text(), "3");
    EXPECT_FALSE(session->canUndo());

    // Draws with the current tool by a drag from (100, 100) to (200, 180), which shows that the
    // new default reaches the next markup and not just the button.
    kestrin::testing::play(*session, workspace->toolContext(), kestrin::testing::dragged({100, 100}, {200, 180}));
    ASSERT_EQ(session->state().markups.size(), 1);
    EXPECT_EQ(session->state().markups.first().kind, MarkupKind::rectangle);
    EXPECT_EQ(session->state().markups.first().style.lineWidth, 3.0);
}

TEST_F(ToolbarPropertiesTest, ControlsFollowTheFirstMarkupInDrawingOrderAndEditsReachAll) {
    const QUuid line = add(MarkupKind::line, 1);
    const QUuid box = add(MarkupKind::rectangle, 2, [](ostrel::Markup& m) { m.style.lineWidth = 8; });
    // The box is named first, but the line was added first. The bar must go by the document's
    // order, so it shows line endings and the line's width of 2, not the box's 8.
    session->setSelection({box, line});
    EXPECT_EQ(bar()->activeKind(), MarkupKind::line);
    EXPECT_EQ(optionalControls(), QStringList({"ends"}));
    EXPECT_EQ(bar()->lineWidthMenu()->text(), "2");

    choose(bar()->opacityMenu(), QStringLiteral("50%"));
    EXPECT_EQ(markup(line).style.opacity, 0.5);
    EXPECT_EQ(markup(box).style.opacity, 0.5);
    EXPECT_EQ(bar()->opacityMenu()->text(), "50%");
    EXPECT_EQ(undoName(), "Opacity");
    // A single undo must bring both markups back to 1.0. With a step for each markup, one of them
    // would still be at 0.5.
    session->undo();
    EXPECT_EQ(markup(line).style.opacity, 1.0) << "one step for both";
    EXPECT_EQ(markup(box).style.opacity, 1.0);
    EXPECT_EQ(bar()->opacityMenu()->text(), "100%");

    choose(bar()->lineStyleMenu(), QStringLiteral("Dashed"));
    EXPECT_EQ(markup(box).style.pattern, ostrel::MarkupStrokePattern::dashed);
    EXPECT_EQ(undoName(), "Line Style");
}

TEST_F(ToolbarPropertiesTest, AMarkupWithoutFillShowsNoColourAndTheCellRemovesAFill) {
    const QUuid box = add(MarkupKind::rectangle, 1, [](ostrel::Markup& m) {
        // The stroke is set to a known colour because the picker falls back on it while there is
        // no fill.
        m.style.stroke = RGBA{0.2, 0.4, 0.6, 1};
        m.style.fill = std::nullopt;
    });
    session->setSelection({box});
    InlineColorPicker* fill = bar()->fillPicker();
    EXPECT_TRUE(fill->isNoColor());
    // Same red, green and blue as the stroke, with the opacity lowered from 1 to 0.2. The picker
    // has a colour to start from although the markup has no fill.
    EXPECT_EQ(fill->color(), (RGBA{0.2, 0.4, 0.6, 0.2}));

    QTest::mouseClick(fill->swatchButton(), Qt::LeftButton);
    ASSERT_TRUE(fill->isPopoverOpen());
    // Limited to direct children, so that the list holds the cells of the grid and no buttons
    // nested deeper.
    const QList<KestrinButtonStyle*> cells = fill->popover()->findChild<QWidget*>("paletteGrid")->findChildren<KestrinButtonStyle*>(
        QString(), Qt::FindDirectChildrenOnly);
    ASSERT_GT(cells.size(), 3);
    // The cell that clears the colour comes first, so index 3 below is sure to be a colour.
    ASSERT_EQ(cells.first()->objectName(), "noColorCell");
    QTest::mouseClick(cells.at(3), Qt::LeftButton);
    ASSERT_TRUE(markup(box).style.fill.has_value());
    EXPECT_FALSE(fill->isNoColor());
    EXPECT_EQ(undoName(), "Fill Color");
    EXPECT_FALSE(workspace->recentColors().isEmpty()) << "a committed colour is remembered";
    // The picker now shows the fill itself and no longer the colour borrowed from the stroke.
    EXPECT_EQ(fill->color(), *markup(box).style.fill);

    QTest::mouseClick(fill->swatchButton(), Qt::LeftButton);
    ASSERT_TRUE(fill->isPopoverOpen());
    QTest::mouseClick(fill->popover()->findChild<QWidget*>("noColorCell"), Qt::LeftButton);
    EXPECT_FALSE(markup(box).style.fill.has_value());
    // Removing a fill has its own undo name, different from the one for changing its colour.
    EXPECT_EQ(undoName(), "Fill");
    EXPECT_TRUE(fill->isNoColor());
}

TEST_F(ToolbarPropertiesTest, BoldIsDecidedOnceFromTheFirstMarkupAndEachKeepsItsItalic) {
    const QUuid bold = add(MarkupKind::textBox, 1, [](ostrel::Markup& m) { m.style.setBold(true); });
    const QUuid italic = add(MarkupKind::textBox, 2, [](ostrel::Markup& m) { m.style.setItalic(true); });
    ASSERT_TRUE(markup(bold).style.isBold());
    ASSERT_FALSE(markup(italic).style.isBold());
    session->setSelection({bold, italic});
    // The two markups disagree, and the toggles show the first one's state: bold on, italic off.
    EXPECT_TRUE(bar()->boldToggle()->isSelected());
    EXPECT_FALSE(bar()->italicToggle()->isSelected());

    // The first is bold, so the new value is off for both. Flipping each on its own would have
    // made the second one bold.
    QTest::mouseClick(bar()->boldToggle(), Qt::LeftButton);
    EXPECT_FALSE(markup(bold).style.isBold());
    EXPECT_FALSE(markup(italic).style.isBold());
    EXPECT_FALSE(markup(bold).style.isItalic());
    EXPECT_TRUE(markup(italic).style.isItalic());
    EXPECT_EQ(undoName(), "Bold");
    EXPECT_FALSE(bar()->boldToggle()->isSelected());

    // The first is not italic, so both are set to italic, and the second, which already was, stays
    // so.
    QTest::mouseClick(bar()->italicToggle(), Qt::LeftButton);
    EXPECT_TRUE(markup(bold).style.isItalic());
    EXPECT_TRUE(markup(italic).style.isItalic());
    EXPECT_TRUE(bar()->italicToggle()->isSelected());
}

TEST_F(ToolbarPropertiesTest, AFontNotInTheListComesFirstUntilAnotherIsChosen) {
    const QUuid box = add(MarkupKind::textBox, 1, [](ostrel::Markup& m) { m.style.fontName = "Palatino-Roman"; });
    session->setSelection({box});
    EXPECT_EQ(items(bar()->fontMenu()),
              QStringList({"Palatino-Roman", "Helvetica", "Helvetica-Bold", "Times-Roman", "Courier"}));
    // The chosen item leaves the menu while it runs.
    const QString added = undoName();
    // Picks the font the markup already has. An edit recorded anyway would change the undo name to
    // \"Font\".
    choose(bar()->fontMenu(), QStringLiteral("Palatino-Roman"));
    EXPECT_EQ(undoName(), added) << "the same font changes nothing";
    choose(bar()->fontMenu(), QStringLiteral("Courier"));
    EXPECT_EQ(markup(box).style.fontName, "Courier");
    EXPECT_EQ(undoName(), "Font");
    // The extra entry was there just to show the current font, so it goes as soon as a listed one
    // is chosen.
    EXPECT_EQ(items(bar()->fontMenu()), QStringList({"Helvetica", "Helvetica-Bold", "Times-Roman", "Courier"}));
    // Objects released with deleteLater are destroyed when this event is handled, and the test has
    // no event loop running to do it. The choices below then run with them gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    choose(bar()->fontSizeMenu(), QStringLiteral("24 pt"));
    EXPECT_EQ(markup(box).style.fontSize, 24.0);
    EXPECT_EQ(bar()->fontSizeMenu()->text(), "24");
    choose(bar()->alignmentMenu(), QStringLiteral("Right"));
    EXPECT_EQ(markup(box).style.textAlignment, ostrel::MarkupTextAlignment::right);
    EXPECT_EQ(undoName(), "Alignment");
}

TEST_F(ToolbarPropertiesTest, LineEndTurnsALineIntoAnArrowAndBack) {
    const QUuid id = add(MarkupKind::line, 1);
    session->setSelection({id});
    choose(bar()->lineEndMenu(), QStringLiteral("End: Closed Arrow"));
    // The kind follows the ending at the line's end: any arrow there makes it an arrow.
    EXPECT_EQ(markup(id).kind, MarkupKind::arrow);
    EXPECT_EQ(markup(id).style.lineEnd, ostrel::MarkupLineEnding::closedArrow);
    EXPECT_EQ(undoName(), "Line End");
    EXPECT_EQ(bar()->activeKind(), MarkupKind::arrow);

    choose(bar()->lineStartMenu(), QStringLiteral("Start: Open Arrow"));
    EXPECT_EQ(markup(id).style.lineStart, ostrel::MarkupLineEnding::openArrow);
    EXPECT_EQ(markup(id).kind, MarkupKind::arrow);
    EXPECT_EQ(undoName(), "Line Start");

    choose(bar()->lineEndMenu(), QStringLiteral("End: None"));
    // The start was given an arrow just before, yet the markup is a line again, so the start has
    // no say in the kind.
    EXPECT_EQ(markup(id).kind, MarkupKind::line);
    session->undo();
    EXPECT_EQ(markup(id).kind, MarkupKind::arrow) << "kind and ending in one step";
    EXPECT_EQ(markup(id).style.lineEnd, ostrel::MarkupLineEnding::closedArrow);
}

TEST_F(ToolbarPropertiesTest, ThePropertiesButtonOnlyEverShowsThePanel) {
    workspace->setTool(EditorTool::rectangle);
    // Begins with no panel on the right, so the first click has something to show.
    workspace->setRightPanel(std::nullopt);
    QTest::mouseClick(bar()->propertiesButton(), Qt::LeftButton);
    EXPECT_EQ(workspace->rightPanel(), ostrel::SidePanel::properties);
    // A toggle would close the panel here. The button must leave it open and never look pressed
    // in.
    QTest::mouseClick(bar()->propertiesButton(), Qt::LeftButton);
    EXPECT_EQ(workspace->rightPanel(), ostrel::SidePanel::properties) << "shown stays shown";
    EXPECT_FALSE(bar()->propertiesButton()->isSelected());
    EXPECT_FALSE(session->canUndo());
}

TEST_F(ToolbarPropertiesTest, AnOpenMenuOrColourPopupStaysOpenAcrossRefreshes) {
    const QUuid box = add(MarkupKind::rectangle, 1);
    session->setSelection({box});
    QMenu* widths = bar()->lineWidthMenu()->menu();
    // Opens the menu and returns at once, where exec would block until it closes and the edits
    // below could not run.
    widths->popup(bar()->lineWidthMenu()->mapToGlobal(QPoint(0, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widths));
    // Triggers the item without opening its menu, so Qt has no reason to close the widths menu. If
    // it closes, the refresh did it.
    choose(bar()->opacityMenu(), QStringLiteral("75%"));
    // Sets defaults for a kind that is not selected, which is one more cause for the bar to
    // refresh.
    workspace->setToolStyles({{MarkupKind::ellipse, ostrel::MarkupStyle::standard(MarkupKind::ellipse)}});
    EXPECT_TRUE(widths->isVisible());
    // The same menu object must still be attached: a refresh that built a new one would leave the
    // open one orphaned.
    EXPECT_EQ(bar()->lineWidthMenu()->menu(), widths);
    EXPECT_EQ(bar()->opacityMenu()->text(), "75%");
    // Closed before the next part, as an open popup receives the mouse input ahead of the widgets
    // below it.
    widths->close();

    InlineColorPicker* stroke = bar()->strokePicker();
    QTest::mouseClick(stroke->swatchButton(), Qt::LeftButton);
    ASSERT_TRUE(stroke->isPopoverOpen());
    choose(bar()->opacityMenu(), QStringLiteral("25%"));
    session->setDisplayName(QStringLiteral("Renamed.pdf"));
    EXPECT_TRUE(stroke->isPopoverOpen());
    EXPECT_EQ(bar()->strokePicker(), stroke);
}

TEST_F(ToolbarPropertiesTest, TheToolbarKeepsOneStyleBarPerActiveDocument) {
    ToolbarProperties* first = bar();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->session(), session);
    QLayout* row = toolbar->row(0)->layout();
    // The drag area is last, at count - 1. With the bar the row holds nine items, so the bar is at
    // index 7.
    EXPECT_EQ(row->indexOf(first), row->count() - 2) << "after the second separator, before the drag area";

    session->setSelection({add(MarkupKind::rectangle, 1)});
    workspace->setTool(EditorTool::pen);
    // Neither a selection nor a tool change is a reason for a new bar, so the pointer taken at the
    // start must still match.
    EXPECT_EQ(bar(), first) << "refreshed, not replaced";

    workspace->newDocument();
    // Becomes null by itself when the bar is destroyed. It can still be set here because the old
    // bar is deleted later and not during the switch.
    QPointer<ToolbarProperties> replaced = first;
    ToolbarProperties* second = bar();
    ASSERT_NE(second, nullptr);
    // The old bar is still alive at this point, so the new one cannot have been given the same
    // address by chance.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->session(), workspace->active());
    EXPECT_EQ(row->indexOf(second), row->count() - 2);
    // Carries out the pending deletion now, after which the old bar must be gone and not just out
    // of the row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(replaced.isNull());

    // The first document has an added markup, so closing it asks about saving. The answer has to
    // be ready before the close.
    ui.saveChoices = {SaveChoice::dontSave};
    workspace->close(session->id());
    EXPECT_EQ(bar(), second) << "closing a tab in the back keeps the bar";
    // The first session is gone by now, so the id is taken from the active document and not from
    // the fixture's pointer.
    workspace->close(workspace->active()->id());
    EXPECT_EQ(bar(), nullptr);
    EXPECT_EQ(row->count(), 8) << "five commands, two separators and the drag area";
}

} // namespace
