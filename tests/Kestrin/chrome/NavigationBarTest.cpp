/*
 * Drives the navigation bar through its real buttons, fields and menus and reads back what they
 * asked for. View changes have two halves: the bar queues a ViewCommand on the session, which the
 * tests drain with takePendingCommands, and the view's answer is played by applyViewState, since
 * no canvas is mounted. Draining empties the queue, so each check covers what was requested since
 * the last one. Split mode, tool and sync are read from the workspace, and the page layout from
 * the session, because those change at the click. Buttons are looked up by tooltip, so a reworded
 * tooltip breaks the lookup.
 */
#include <gtest/gtest.h>

#include "ChromeBarFixture.h"
#include "chrome/NavigationBar.h"
#include "panels/ScaleMenu.h"
#include "pdf/PdfPage.h"
#include "widgets/KestrinButtonStyle.h"
#include "widgets/SymbolView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace kestrin;
using namespace kestrin::testing;
using ostrel::ViewCommand;

namespace {

// In percent, in the order in which the zoom menu is expected to list them.
const QList<int> zoomStops = {25, 50, 75, 100, 125, 150, 200, 400};

// Tooltips, used as the keys for button().
const char* const pageButtons[] = {"First Page", "Previous Page", "Next Page", "Last Page"};

class NavigationBarTest : public ChromeBarFixture {
  protected:
    std::unique_ptr<NavigationBar> bar;

    // Calling it again replaces the bar, so widgets fetched from the earlier one are gone and must
    // be looked up anew. The default width is one at which no button folds away.
    NavigationBar& show(DocumentSession& session, int width = 1600) {
        bar = std::make_unique<NavigationBar>(session, *workspace, zoomStops);
        bar->resize(width, 32);
        bar->show();
        return *bar;
    }

    // A tooltip that matches nothing is reported by name and gives null.
    KestrinButtonStyle* button(const QString& tooltip) {
        auto* found = buttonWithTooltip<KestrinButtonStyle>(*bar, tooltip);
        EXPECT_TRUE(found) << tooltip.toStdString();
        return found;
    }

    // The label is found by its object name, since it has no tooltip to go by.
    QString pageCount() { return bar->findChild<QLabel*>("pageCount")->text(); }

    // Types into the page field as a user would, replacing what it holds, and presses Return.
    void enter(const QString& text, bool pressReturn = true) {
        QLineEdit* field = bar->pageField();
        field->setFocus();
        field->selectAll();
        // Deletes the selected text explicitly. Typing would replace it anyway, but an empty entry
        // types nothing and would otherwise leave the old page in the field.
        QTest::keyClick(field, Qt::Key_Backspace);
        for (QChar c : text) {
            // The QTest overload used here takes a plain char, so it is kept to ASCII.
            if (c.unicode() < 0x80) {
                QTest::keyClick(field, char(c.unicode()));
            } else {
                // Beyond what QTest types: the key event a keyboard layout sends.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(field, &press);
            }
        }
        // Proves that the field accepted every character as typed, so whatever is refused later is
        // refused on Return and not while typing.
        ASSERT_EQ(field->text(), text);
        if (pressReturn) {
            QTest::keyClick(field, Qt::Key_Return);
        }
    }
};

} // namespace

TEST_F(NavigationBarTest, AOnePageDocumentHasNoPageToGoTo) {
    DocumentSession& session = openPages(1);
    show(session);
    EXPECT_EQ(bar->height(), 32);
    EXPECT_EQ(bar->pageField()->text(), "1");
    EXPECT_EQ(bar->pageField()->placeholderText(), "Page");
    EXPECT_EQ(bar->pageField()->width(), 36);
    EXPECT_TRUE(bar->pageField()->alignment() & Qt::AlignRight);
    EXPECT_EQ(pageCount(), "/ 1");
    for (const char* name : pageButtons) {
        EXPECT_FALSE(button(name)->isEnabled()) << name;
        // Clicked although disabled: the empty queue below shows that a disabled button requests
        // nothing.
        click(button(name));
    }
    EXPECT_TRUE(session.takePendingCommands().isEmpty());
}

TEST_F(NavigationBarTest, PageButtonsStepWithinTheDocument) {
    DocumentSession& session = openPages(10);
    show(session);
    EXPECT_EQ(pageCount(), "/ 10");
    EXPECT_FALSE(button("First Page")->isEnabled());
    EXPECT_FALSE(button("Previous Page")->isEnabled());
    click(button("Next Page"));
    click(button("Last Page"));
    // Commands count pages from zero, so the last of ten is 9. Nothing has answered the first
    // request, so both are worked out from page 0.
    EXPECT_EQ(session.takePendingCommands(), QList<ViewCommand>({ViewCommand::GoToPage{1}, ViewCommand::GoToPage{9}}));

    // Stands in for the view reporting that it arrived: zoom 1, page index 9, shown in the field
    // as 10.
    session.applyViewState(1, false, 9);
    EXPECT_EQ(bar->pageField()->text(), "10");
    EXPECT_FALSE(button("Next Page")->isEnabled());
    EXPECT_FALSE(button("Last Page")->isEnabled());
    EXPECT_TRUE(button("First Page")->isEnabled());
    EXPECT_TRUE(button("Previous Page")->isEnabled());
    click(button("Next Page"));
    click(button("Previous Page"));
    click(button("First Page"));
    // Three clicks but two commands, because Next Page is disabled on the last page. Previous
    // gives 9 - 1 = 8, and First gives 0.
    EXPECT_EQ(session.takePendingCommands(), QList<ViewCommand>({ViewCommand::GoToPage{8}, ViewCommand::GoToPage{0}}));
}

TEST_F(NavigationBarTest, PageEntriesThatAreNoPageRestoreTheFieldAndRequestNothing) {
    DocumentSession& session = openPages(10);
    session.applyViewState(1, false, 4);
    show(session);
    EXPECT_EQ(bar->pageField()->text(), "5");
    // Each entry fails for its own reason: outside 1 to 10, not a number, blanks around the digit,
    // a lone or doubled sign, a decimal point, a digit outside ASCII, or too large.
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds. Its negative does
    // fit, but taking one off for the zero-based index would overflow.
    for (const QString& entry :
         {QStringLiteral("0"), QStringLiteral("-2"), QStringLiteral("11"), QStringLiteral("abc"), QString(),
          QStringLiteral(" 3"), QStringLiteral("3 "), QStringLiteral("+"), QStringLiteral("+-3"), QStringLiteral("3.0"),
          QStringLiteral("\u0663"), // an Arabic-Indic three: a digit, not an ASCII one
          QStringLiteral("18446744073709551619"), // 2^64 + 3: wraps to 3 in 64 bits
          QStringLiteral("9223372036854775808"), QStringLiteral("-9223372036854775808")}) {
        enter(entry);
        // The field goes back to the current page, index 4 shown as 5, and does not keep the
        // refused text.
        EXPECT_EQ(bar->pageField()->text(), "5") << entry.toStdString();
        EXPECT_TRUE(session.takePendingCommands().isEmpty()) << entry.toStdString();
    }
}

TEST_F(NavigationBarTest, PageEntriesThatArePagesAreRequested) {
    DocumentSession& session = openPages(10);
    session.applyViewState(1, false, 2);
    show(session);
    struct Case {
        QString entry;
        int page;
    };
    // The index is the entry less one, so "10" asks for 9. A plus sign and leading zeros are
    // allowed, and the long run of zeros shows that the value decides, not the number of digits.
    // The first two entries name page 3, where the document already is, and are requested all the
    // same.
    for (const Case& c : {Case{"+3", 2}, Case{"03", 2}, Case{"10", 9}, Case{"1", 0}, Case{"0000000000000000000007", 6}}) {
        enter(c.entry);
        EXPECT_EQ(session.takePendingCommands(), QList<ViewCommand>{ViewCommand::GoToPage{c.page}}) << c.entry.toStdString();
        // The field is not rewritten until the page changes.
        EXPECT_EQ(bar->pageField()->text(), c.entry);
    }
}

TEST_F(NavigationBarTest, TheFieldFollowsEveryPageChangeEvenWhileTyped) {
    DocumentSession& session = openPages(10);
    show(session);
    // Typed without Return, so the entry is still uncommitted when the focus moves away.
    enter("7", false);
    // Leaving the field keeps what was typed and asks for nothing.
    bar->setFocus();
    EXPECT_EQ(bar->pageField()->text(), "7");
    EXPECT_TRUE(session.takePendingCommands().isEmpty());

    enter("8", false);
    session.goToPageFromThumbnail(3);
    // A page change from elsewhere wins over the unfinished "8": index 3 is shown as 4.
    EXPECT_EQ(bar->pageField()->text(), "4");
}

TEST_F(NavigationBarTest, TheFieldShowsTheCurrentPageWhenTheBarAppears) {
    DocumentSession& session = openPages(10);
    session.applyViewState(1, false, 6);
    bar = std::make_unique<NavigationBar>(session, *workspace, zoomStops);
    // The constructor does not read the session's page; the field is filled in when the bar is
    // shown. Code that reads it before then sees "1".
    EXPECT_EQ(bar->pageField()->text(), "1");
    bar->show();
    EXPECT_EQ(bar->pageField()->text(), "7");
}

TEST_F(NavigationBarTest, ADocumentWithoutPagesHasNothingToGoTo) {
    auto session = sessionOf(pagesWithAnnotations(0));
    ASSERT_EQ(session->pdfDocument().pageCount(), 0);
    show(*session);
    // The label reads "/ 1" even with no pages, so it can't be used to tell whether there is a
    // page to go to.
    EXPECT_EQ(pageCount(), "/ 1");
    for (const char* name : pageButtons) {
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    }
    // The entry fits the label but no page exists, so the check has to go by the document's real
    // count.
    enter("1");
    EXPECT_EQ(bar->pageField()->text(), "1");
    EXPECT_TRUE(session->takePendingCommands().isEmpty());
}

TEST_F(NavigationBarTest, SplitButtonsToggleTheirModeAndUnsplitShowsNone) {
    DocumentSession& session = openPages(1);
    show(session);
    using ostrel::SplitMode;
    struct Step {
        const char* press;
        SplitMode mode;
    };
    // Each row starts from the mode the row before left. Pressing the active split turns it off,
    // pressing the other one switches straight over without passing through none, and Unsplit may
    // be pressed again without effect.
    const Step steps[] = {
        {"Split Vertical", SplitMode::vertical},     {"Split Vertical", SplitMode::none},
        {"Split Vertical", SplitMode::vertical},     {"Split Horizontal", SplitMode::horizontal},
        {"Split Horizontal", SplitMode::none},       {"Split Horizontal", SplitMode::horizontal},
        {"Unsplit", SplitMode::none},                {"Unsplit", SplitMode::none},
    };
    EXPECT_TRUE(button("Unsplit")->isSelected());
    for (const Step& step : steps) {
        click(button(step.press));
        EXPECT_EQ(workspace->splitMode(), step.mode) << step.press;
        // Together these three lines demand that exactly one button looks selected after each
        // step, and that it matches the workspace.
        EXPECT_EQ(button("Split Vertical")->isSelected(), step.mode == SplitMode::vertical);
        EXPECT_EQ(button("Split Horizontal")->isSelected(), step.mode == SplitMode::horizontal);
        EXPECT_EQ(button("Unsplit")->isSelected(), step.mode == SplitMode::none);
    }
    // The horizontal split is the vertical one's symbol turned a quarter.
    auto* vertical = qobject_cast<SymbolView*>(button("Split Vertical")->label());
    auto* horizontal = qobject_cast<SymbolView*>(button("Split Horizontal")->label());
    EXPECT_EQ(vertical->symbol(), horizontal->symbol());
    // Both views name the same symbol, so only the painted pixels can show that one of them is
    // turned.
    const QImage upright = vertical->grab().toImage();
    const QImage turned = horizontal->grab().toImage();
    EXPECT_NE(upright, turned);
}

TEST_F(NavigationBarTest, TheZoomMenuRequestsAndItsLabelFollowsThePublishedZoom) {
    DocumentSession& session = openPages(1);
    show(session);
    QToolButton* zoom = bar->zoomMenu();
    EXPECT_EQ(zoom->text(), "100%");
    QMenu& menu = *zoom->menu();
    // The "-" stands for the separator between the zoom stops and the commands.
    EXPECT_EQ(itemTexts(menu), QStringList({"25%", "50%", "75%", "100%", "125%", "150%", "200%", "400%", "-", "Zoom In",
                                            "Zoom Out", "Fit Page", "Fit Width", "Actual Size"}));
    // The menu speaks in percent and the command in factors: 400% becomes 4.0 and 25% becomes
    // 0.25.
    const QList<std::pair<QString, ViewCommand>> choices = {
        {"400%", ViewCommand::SetZoom{4.0}},   {"25%", ViewCommand::SetZoom{0.25}},
        {"Zoom In", ViewCommand::ZoomIn{}},    {"Zoom Out", ViewCommand::ZoomOut{}},
        {"Fit Page", ViewCommand::FitPage{}},  {"Fit Width", ViewCommand::FitWidth{}},
        {"Actual Size", ViewCommand::ActualSize{}},
    };
    for (const auto& [text, command] : choices) {
        // popup() returns at once, where exec() would block the test, and gives the items a place
        // on screen to be clicked.
        menu.popup(zoom->mapToGlobal(QPoint(0, zoom->height())));
        clickItem(menu, text);
        EXPECT_EQ(session.takePendingCommands(), QList<ViewCommand>{command}) << text.toStdString();
        EXPECT_EQ(zoom->text(), "100%") << "not before the view has zoomed";
    }
    // The label changes with the zoom the view publishes: 4.0 is shown as 400%.
    session.applyViewState(4.0, false, 0);
    EXPECT_EQ(zoom->text(), "400%");
}

TEST_F(NavigationBarTest, ViewButtonsRequestAndNeverLookSelected) {
    DocumentSession& session = openPages(2);
    show(session);
    const QList<std::pair<QString, ViewCommand>> buttons = {
        {"Zoom In (Ctrl+=)", ViewCommand::ZoomIn{}},       {"Zoom Out (Ctrl+-)", ViewCommand::ZoomOut{}},
        {"Fit Page (Ctrl+9)", ViewCommand::FitPage{}},     {"Fit Width (Ctrl+0)", ViewCommand::FitWidth{}},
        {"Actual Size (Ctrl+8)", ViewCommand::ActualSize{}},
    };
    for (const auto& [tooltip, command] : buttons) {
        click(button(tooltip));
        EXPECT_EQ(session.takePendingCommands(), QList<ViewCommand>{command}) << tooltip.toStdString();
        // These buttons act once and hold no state, so a selected look after the click would be
        // misleading.
        EXPECT_FALSE(button(tooltip)->isSelected());
    }
    click(button("Rotate View"));
    // Rotation takes another path than the buttons above: it turns the document's first page by 90
    // degrees at once and leaves the session with unsaved changes.
    EXPECT_EQ(session.pdfDocument().page(0)->rotation(), 90);
    EXPECT_TRUE(session.isDirty());
    EXPECT_FALSE(button("Rotate View")->isSelected());
    for (const char* name : {"First Page", "Previous Page", "Next Page", "Last Page", "Previous View", "Next View"}) {
        EXPECT_FALSE(button(name)->isSelected()) << name;
    }
}

TEST_F(NavigationBarTest, ToolButtonsSelectTheirToolAndShowOnlyTheCurrentOne) {
    DocumentSession& session = openPages(1);
    show(session);
    using ostrel::EditorTool;
    const QList<std::pair<QString, EditorTool>> tools = {
        {"Pointer (V)", EditorTool::pointer},
        {"Select", EditorTool::select},
        {"Pan", EditorTool::hand},
        {"Zoom Rectangle", EditorTool::zoomRectangle},
    };
    for (const auto& [pressed, tool] : tools) {
        // Whatever hint the snapshot leaves in the status has to be gone after the click, which
        // setting the tool alone might not do.
        session.copySnapshot(0, ostrel::Rect2{0, 0, 50, 50});
        click(button(pressed));
        EXPECT_EQ(workspace->tool(), tool);
        EXPECT_EQ(session.statusHint(), QString()) << "selected as the toolbar selects";
        for (const auto& [other, otherTool] : tools) {
            EXPECT_EQ(button(other)->isSelected(), other == pressed) << other.toStdString();
        }
    }
    // A tool that has no button on this bar must leave all four unselected, and not the last one
    // still lit.
    workspace->setTool(EditorTool::rectangle);
    for (const auto& [name, tool] : tools) {
        EXPECT_FALSE(button(name)->isSelected()) << name.toStdString();
    }
    // Choosing a tool goes to the workspace and queues nothing for the view.
    EXPECT_TRUE(session.takePendingCommands().isEmpty());
}

TEST_F(NavigationBarTest, LayoutButtonsSetTheSessionsLayout) {
    DocumentSession& session = openPages(2);
    show(session);
    using ostrel::PageLayoutMode;
    EXPECT_TRUE(button("Continuous")->isSelected());
    // Continuous is the starting layout, so it comes last: by then another layout is active and
    // the click has something to change.
    const QList<std::pair<QString, PageLayoutMode>> layouts = {
        {"Single Page", PageLayoutMode::single},
        {"Two Pages", PageLayoutMode::twoUp},
        {"Continuous", PageLayoutMode::continuous},
    };
    for (const auto& [pressed, mode] : layouts) {
        click(button(pressed));
        EXPECT_EQ(session.pageLayout(), mode);
        for (const auto& [other, otherMode] : layouts) {
            EXPECT_EQ(button(other)->isSelected(), other == pressed) << other.toStdString();
        }
    }
}

TEST_F(NavigationBarTest, HistoryButtonsFollowTheSessionsFlags) {
    DocumentSession& session = openPages(10);
    show(session);
    EXPECT_FALSE(button("Previous View")->isEnabled());
    EXPECT_FALSE(button("Next View")->isEnabled());
    session.applyViewState(1, false, 0);
    // The jump from page 0 to page 5 is what creates a view to go back to; the first call alone
    // only sets the starting point.
    session.applyViewState(1, false, 5);
    ASSERT_TRUE(session.canGoBack());
    EXPECT_TRUE(button("Previous View")->isEnabled());
    EXPECT_FALSE(button("Next View")->isEnabled());

    click(button("Previous View"));
    // Restore carries the page first and then the zoom: page 0 at zoom 1.
    EXPECT_EQ(session.takePendingCommands(), (QList<ViewCommand>{ViewCommand::Restore{0, 1, false}}));
    // The flags turn at the click, before any view has answered, so a second click can't ask for
    // the same step again.
    EXPECT_FALSE(button("Previous View")->isEnabled());
    EXPECT_TRUE(button("Next View")->isEnabled());
    // The view's answer to the restore must not be recorded as a new jump, or the way forward to
    // page 5 would be lost and the next click would request nothing.
    session.applyViewState(1, false, 0);
    click(button("Next View"));
    EXPECT_EQ(session.takePendingCommands(), (QList<ViewCommand>{ViewCommand::Restore{5, 1, false}}));
    EXPECT_TRUE(button("Previous View")->isEnabled());
    EXPECT_FALSE(button("Next View")->isEnabled());
}

TEST_F(NavigationBarTest, SyncFlipsTheWorkspacesFlag) {
    DocumentSession& session = openPages(1);
    show(session);
    EXPECT_FALSE(button("Sync")->isSelected());
    click(button("Sync"));
    EXPECT_TRUE(workspace->syncViews());
    EXPECT_TRUE(button("Sync")->isSelected());
    // The symbol turns white while the button is selected, so the state shows in the symbol and
    // not just in the flag.
    EXPECT_EQ(qobject_cast<SymbolView*>(button("Sync")->label())->color(), QColor(Qt::white));
    click(button("Sync"));
    EXPECT_FALSE(workspace->syncViews());
    EXPECT_FALSE(button("Sync")->isSelected());
}

TEST_F(NavigationBarTest, ADisabledButtonDimsItsSymbol) {
    DocumentSession& session = openPages(3);
    show(session);
    // Looks the button up on each call and reads the colour it has now, so it can be used before
    // and after a page change.
    auto symbolColor = [&](const char* name) { return qobject_cast<SymbolView*>(button(name)->label())->color(); };
    const QColor disabled = symbolColor("First Page");
    const QColor enabled = symbolColor("Next Page");
    // The two colours are compared with each other and not with fixed values, so a new colour
    // scheme does not break the test.
    EXPECT_NE(disabled, enabled);
    // The middle of three pages, from which First Page leads somewhere and must lose its dimmed
    // colour.
    session.applyViewState(1, false, 1);
    EXPECT_EQ(symbolColor("First Page"), enabled);
    session.applyViewState(1, false, 2);
    EXPECT_EQ(symbolColor("Last Page"), disabled);
}

TEST_F(NavigationBarTest, NarrowBarsClipTheSidesAndKeepTheCentreWhole) {
    DocumentSession& session = openPages(4);
    for (int width : {1600, 960}) {
        show(session, width);
        QWidget* center = bar->centerGroup();
        // The centre group gets its full preferred width at both sizes; whatever is missing is
        // taken from the sides.
        EXPECT_EQ(center->width(), center->sizeHint().width()) << width;
        EXPECT_GE(bar->leftGroup()->width(), 0);
        // The centre sits in the middle: the sides share what is left alike.
        EXPECT_LE(std::abs(bar->leftGroup()->width() - bar->rightGroup()->width()), 1) << width;
        // Tells whether the left group has all the width it would like, which is expected at 1600
        // and not at 960.
        const bool roomy = bar->leftGroup()->width() >= bar->leftGroup()->sizeHint().width();
        EXPECT_EQ(roomy, width == 1600) << width;
        // The sync button stays at the trailing edge; the scale menu at the leading one.
        QWidget* sync = button("Sync");
        // Mapping the button's width gives its right end in the bar, which keeps a 6 pixel margin:
        // 1594 in the wide bar and 954 in the narrow one.
        EXPECT_EQ(sync->mapTo(bar.get(), QPoint(sync->width(), 0)).x(), width - 6) << width;
        EXPECT_EQ(bar->scaleMenu()->mapTo(bar.get(), QPoint(0, 0)).x(), 6) << width;
        EXPECT_LE(bar->scaleMenu()->width(), 160);
    }
}

TEST_F(NavigationBarTest, AtEveryWidthEachControlIsWholeAndWhatFoldsIsOfferedInAMenu) {
    DocumentSession& session = openPages(4);
    for (int width : {1600, 1280, 960, 700, 520}) {
        SCOPED_TRACE(width);
        show(session, width);
        // Folding depends on the laid-out widths, so the pending layout work is done before
        // anything is measured.
        QCoreApplication::processEvents();
        const QRect barRect = bar->rect();
        QList<std::pair<QWidget*, QRect>> shown;
        for (QWidget* widget : bar->findChildren<QWidget*>()) {
            // Buttons and the page field are what the user can operate; labels and the groups
            // themselves are left out, since they would overlap the controls they sit beside or
            // contain.
            if ((qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget)) &&
                widget->isVisibleTo(bar.get())) {
                // All rectangles are brought into the bar's coordinates, or controls from
                // different groups could not be compared.
                shown.append({widget, QRect(widget->mapTo(bar.get(), QPoint(0, 0)), widget->size())});
            }
        }
        for (const auto& [widget, rect] : shown) {
            const QString name = widget->toolTip().isEmpty() ? widget->objectName() : widget->toolTip();
            EXPECT_FALSE(rect.isEmpty()) << name.toStdString();
            EXPECT_TRUE(barRect.contains(rect)) << name.toStdString();
            // Within its group, which would clip it.
            for (QWidget* group : {bar->leftGroup(), bar->centerGroup(), bar->rightGroup()}) {
                if (group->isAncestorOf(widget)) {
                    const QRect groupRect(group->mapTo(bar.get(), QPoint(0, 0)), group->size());
                    EXPECT_TRUE(groupRect.contains(rect)) << name.toStdString();
                }
            }
            for (const auto& [other, otherRect] : shown) {
                // A widget nested in another overlaps it by nature, so pairs of parent and child
                // are left out.
                if (other != widget && !other->isAncestorOf(widget) && !widget->isAncestorOf(other)) {
                    EXPECT_FALSE(rect.intersects(otherRect)) << name.toStdString() << " and "
                                                             << other->toolTip().toStdString();
                }
            }
        }
        // What is not shown is folded, and the fold button is there exactly then.
        const QList<QAbstractButton*> folded = bar->foldedButtons();
        // Tied both ways: a fold button with nothing behind it fails, and so do folded buttons
        // that can't be reached.
        EXPECT_EQ(bar->foldButton()->isVisibleTo(bar.get()), !folded.isEmpty());
        // Only the two extremes are fixed. At the widths between, what fits may depend on the
        // font, so there the other checks have to hold either way.
        if (width == 1600 || width == 520) {
            EXPECT_EQ(folded.isEmpty(), width == 1600) << "all fit only in the widest bar";
        }
        EXPECT_TRUE(bar->scaleMenu()->isVisibleTo(bar.get()));
        // Every control is either shown or folded, none lost and none in both. The 24 are four
        // page, three split, five zoom and fit, one rotate, four tool, three layout and two
        // history buttons, with sync and the zoom menu. The fold button adds one when it is shown.
        // A new button on the bar means raising the 24.
        EXPECT_EQ(shown.size() + folded.size(), 24 + 1 + 1 /* scale menu, field */ + (folded.isEmpty() ? 0 : 1));
    }

    // At the narrowest window the folded buttons are a menu away, the current tool checked.
    show(session, 960);
    QCoreApplication::processEvents();
    // Chosen while its button may be folded away, so the menu is where the current tool has to
    // show.
    workspace->selectTool(ostrel::EditorTool::select);
    const QList<QAbstractButton*> folded = bar->foldedButtons();
    ASSERT_FALSE(folded.isEmpty());
    EXPECT_EQ(folded.first()->toolTip(), "Pointer (V)") << "the toolbar offers it too";
    click(bar->foldButton());
    QMenu* menu = bar->foldMenu();
    ASSERT_TRUE(menu->isVisible());
    QStringList offered;
    QStringList checked;
    // Separators carry no command and have no counterpart among the folded buttons.
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            offered.append(action->text());
            if (action->isChecked()) {
                checked.append(action->text());
            }
        }
    }
    QStringList expected;
    for (const QAbstractButton* button : folded) {
        expected.append(button->toolTip());
    }
    // Compares order as well as content: the menu lists the folded buttons as foldedButtons()
    // does, each under its tooltip.
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(checked, QStringList{"Select"});
    // An entry must act like the button it replaces, so choosing it changes the workspace's tool.
    clickItem(*menu, "Pointer (V)");
    EXPECT_EQ(workspace->tool(), ostrel::EditorTool::pointer);
}
