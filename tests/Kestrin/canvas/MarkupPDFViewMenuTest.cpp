/*
 * Tests the context menu of the canvas view: when it appears, which entries it holds and what
 * triggering them does. MenuRig puts four markups on a page and records what the view reports
 * through its callbacks. A test usually takes a view point, asks menuFor for the menu, finds an
 * entry by its title and triggers it, then reads the session or the recorded calls. The entries
 * work on the session's selection, so a test sets the selection before the click and checks it
 * afterwards. The last test sends real context menu events, which run the menu's own event loop.
 */
#include "CanvasInputSupport.h"

#include "editing/MarkupCommand.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

using namespace kestrin;
using namespace canvastest;
using ostrel::Markup;
using ostrel::MarkupKind;
using ostrel::MarkupStatus;

namespace {

// Both kinds get the same 80 by 40 frame, so centreOf works alike for them. The text "Note" is
// what the Edit Text test later expects in the prompt.
Markup boxAt(MarkupKind kind, double x, double y, int serial) {
    Markup m = kestrin::testing::markupOn(kind, 0, serial);
    if (kind == MarkupKind::textBox) {
        m.geometry = ostrel::MarkupGeometry::Text{{x, y, 80, 40}, QStringLiteral("Note"), std::nullopt};
    } else {
        m.geometry = ostrel::MarkupGeometry::Rectangle{{x, y, 80, 40}};
    }
    return m;
}

// Three rectangles A, B, C and a text box T side by side on page 0, in a canvas.
struct MenuRig : CanvasRig {
    // The frames do not overlap: A covers x 100 to 180, B 250 to 330 and C 400 to 480, and T lies
    // below that row at y 450 to 490. A click at a centre can therefore mean one markup only.
    Markup a = boxAt(MarkupKind::rectangle, 100, 600, 1);
    Markup b = boxAt(MarkupKind::rectangle, 250, 600, 2);
    Markup c = boxAt(MarkupKind::rectangle, 400, 600, 3);
    Markup t = boxAt(MarkupKind::textBox, 100, 450, 4);
    std::vector<MarkupStatus> statuses;
    std::vector<QUuid> presets;

    MenuRig() {
        // The order of adding is the drawing order, which the preset check relies on to expect A.
        // The session is changed by later commands while a, b, c and t keep their first values, so
        // tests read the current state through session->markup(id).
        for (const Markup& m : {a, b, c, t}) {
            session->perform(ostrel::MarkupCommand::addMarkup(m));
        }
        // The callbacks capture this and write into the rig's own vectors, so the rig must stay at
        // its address while the view can call them. They just record: a reported status is not
        // applied to a markup here.
        view.setOnStatus([this](MarkupStatus s) { statuses.push_back(s); });
        view.setOnAddToGearbin([this](const Markup& m) { presets.push_back(m.id); });
    }
    // For A, with its frame at 100, 600, this is page point (140, 620), turned into a view
    // position.
    QPointF centreOf(const Markup& m) const {
        const ostrel::Rect2 r = m.bounds();
        return at(0, r.x + r.width / 2, r.y + r.height / 2);
    }
    // The title must match exactly. An absent entry gives nullptr, which lets a test check for
    // "Lock" or "Unlock" by asking for it.
    static QAction* item(QMenu& menu, const QString& title) {
        for (QAction* action : menu.actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        return nullptr;
    }
    // Separators become "-", so comparing the list also checks how the entries are grouped.
    static QStringList titles(QMenu& menu) {
        QStringList list;
        for (QAction* action : menu.actions()) {
            list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return list;
    }
};

// Clicking outside the selection replaces it with the clicked markup, as {0, 1} with a click on 2
// gives {2}. Clicking inside keeps it whole, as a click on 1 leaves {0, 1}. Empty page space gives
// no menu and leaves the selection alone.
TEST(MarkupPDFViewMenu, TheMenuDependsOnWhatIsUnderTheClickAndSetsTheSelectionFirst) {
    struct Case {
        const char* name;
        QList<int> before;  // indices into a, b, c, t
        int clicked;        // -1: empty page space
        bool menu;
        QList<int> after;
        bool editText;
        const char* lockTitle;
    };
    const Case cases[] = {
        {"empty page space", {0, 1}, -1, false, {0, 1}, false, ""},
        {"an unselected markup while two others are selected", {0, 1}, 2, true, {2}, false, "Lock"},
        {"one of two selected", {0, 1}, 1, true, {0, 1}, false, "Lock"},
        {"nothing selected", {}, 0, true, {0}, false, "Lock"},
        {"a text box", {}, 3, true, {3}, true, "Lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps the selection of one row from reaching the next.
        MenuRig rig;
        // The order must match the indices used in the table: 0 is A and 3 is T.
        const Markup all[] = {rig.a, rig.b, rig.c, rig.t};
        auto ids = [&](const QList<int>& indices) {
            QSet<QUuid> set;
            for (int i : indices) {
                set.insert(all[i].id);
            }
            return set;
        };
        rig.session->setSelection(ids(c.before));
        // Page point (500, 200) is clear of the markups, which end at x 480 and start at y 450.
        const QPointF where = c.clicked < 0 ? rig.at(0, 500, 200) : rig.centreOf(all[c.clicked]);
        std::unique_ptr<QMenu> menu = rig.view.menuFor(where, Qt::NoModifier);
        EXPECT_EQ(bool(menu), c.menu);
        EXPECT_EQ(rig.session->selection(), ids(c.after));
        // The expectation above does not end the test on failure, so this also keeps a null menu
        // from being dereferenced.
        if (!menu) {
            continue;
        }
        EXPECT_EQ(MenuRig::titles(*menu),
                  QStringList({"Properties", "Edit Text", "Add to Gearbin", "-", "Set Status", c.lockTitle, "-",
                               "Bring to Front", "Send to Back", "-", "Delete"}));
        for (QAction* action : menu->actions()) {
            // Edit Text is listed for a rectangle too, but disabled. Separators pass through this
            // check as well and must count as enabled.
            EXPECT_EQ(action->isEnabled(), action->text() != "Edit Text" || c.editText) << action->text().toStdString();
        }
        QMenu* status = MenuRig::item(*menu, "Set Status")->menu();
        ASSERT_TRUE(status);
        QStringList checked;
        QStringList all5;
        for (QAction* s : status->actions()) {
            // The data holds the text that identifies the status, apart from the visible title.
            // The direct statusMenu calls in the next test pass the same kind of text.
            all5.append(s->text() + "=" + s->data().toString());
            EXPECT_TRUE(s->isCheckable());
            if (s->isChecked()) {
                checked.append(s->text());
            }
        }
        EXPECT_EQ(all5, QStringList({"None=none", "Accepted=accepted", "Rejected=rejected", "Completed=completed",
                                     "Cancelled=cancelled"}));
        EXPECT_EQ(checked, QStringList{"None"});
    }
}

TEST(MarkupPDFViewMenu, TheLockTitleFollowsTheClickedMarkupAndTheActionsTheWholeSelection) {
    MenuRig rig;
    // B is locked, A is not: the title follows the click, the action the selection.
    rig.session->setSelection({rig.b.id});
    // With B alone selected, this locks B and leaves A unlocked, which makes the selection set
    // next a mixed one.
    rig.session->toggleLock();
    rig.session->setSelection({rig.a.id, rig.b.id});
    std::unique_ptr<QMenu> onB = rig.view.menuFor(rig.centreOf(rig.b), Qt::NoModifier);
    ASSERT_TRUE(onB);
    EXPECT_TRUE(MenuRig::item(*onB, "Unlock"));
    std::unique_ptr<QMenu> onA = rig.view.menuFor(rig.centreOf(rig.a), Qt::NoModifier);
    ASSERT_TRUE(onA);
    // On a mixed selection Lock locks both: B stays locked and is not flipped to unlocked.
    MenuRig::item(*onA, "Lock")->trigger();
    EXPECT_TRUE(rig.session->markup(rig.a.id)->isLocked);
    EXPECT_TRUE(rig.session->markup(rig.b.id)->isLocked);
    EXPECT_EQ(rig.session->undoActionName(), "Lock");

    // Status, preset and order go through the selection; delete takes both.
    std::unique_ptr<QMenu> menu = rig.view.menuFor(rig.centreOf(rig.a), Qt::NoModifier);
    QMenu* status = MenuRig::item(*menu, "Set Status")->menu();
    MenuRig::item(*status, "Accepted")->trigger();
    // Two markups are selected, yet the status is reported once.
    EXPECT_EQ(rig.statuses, std::vector<MarkupStatus>{MarkupStatus::accepted});
    MenuRig::item(*menu, "Add to Gearbin")->trigger();
    EXPECT_EQ(rig.presets, std::vector<QUuid>{rig.a.id});  // the first in drawing order
    MenuRig::item(*menu, "Send to Back")->trigger();
    EXPECT_EQ(rig.session->undoActionName().has_value(), true);
    MenuRig::item(*menu, "Delete")->trigger();
    QSet<QUuid> left;
    for (const Markup& m : rig.session->state().markups) {
        left.insert(m.id);
    }
    // A and B were both locked above, and Delete removes them all the same.
    EXPECT_EQ(left, QSet<QUuid>({rig.c.id, rig.t.id}));

    // A status the program does not know, or no text at all, does nothing.
    rig.view.statusMenu(QStringLiteral("approved"));
    rig.view.statusMenu(QVariant(1));
    rig.view.statusMenu(QVariant());
    EXPECT_EQ(rig.statuses.size(), 1u);
}

TEST(MarkupPDFViewMenu, EditTextRaisesTheTextPromptOfTheTextBox) {
    MenuRig rig;
    std::unique_ptr<QMenu> menu = rig.view.menuFor(rig.centreOf(rig.t), Qt::NoModifier);
    ASSERT_TRUE(menu);
    MenuRig::item(*menu, "Edit Text")->trigger();
    // This has to be an ASSERT, because the next lines dereference the prompt.
    ASSERT_TRUE(rig.session->textPrompt());
    EXPECT_EQ(rig.session->textPrompt()->markupID, rig.t.id);
    EXPECT_EQ(rig.session->textPrompt()->text, "Note");
}

TEST(MarkupPDFViewMenu, WithoutASessionThereIsNoMenuAndOnlyPropertiesActs) {
    MenuRig rig;
    const QPointF onA = rig.centreOf(rig.a);
    // A stays selected in the session after the view lets go of it, so a handler that still
    // reached that session would have something to change.
    rig.session->setSelection({rig.a.id});
    // The rig's constructor has already performed four commands, so the undo stack is compared
    // with its size here and not with zero.
    const qsizetype steps = rig.session->history().undoStack.size();
    rig.view.setSession(nullptr);
    EXPECT_FALSE(rig.view.menuFor(onA, Qt::NoModifier));
    rig.view.propertiesMenu();
    EXPECT_EQ(rig.propertiesShown, 1);
    rig.view.editTextMenu();
    rig.view.gearbinMenu();
    rig.view.lockMenu();
    rig.view.frontMenu();
    rig.view.backMenu();
    rig.view.deleteMenu();
    rig.view.statusMenu(QStringLiteral("accepted"));  // onStatus needs no session
    EXPECT_EQ(rig.session->state().markups.size(), 4);
    EXPECT_FALSE(rig.session->markup(rig.a.id)->isLocked);
    EXPECT_TRUE(rig.presets.empty());
    EXPECT_EQ(rig.session->history().undoStack.size(), steps);
    EXPECT_FALSE(rig.session->textPrompt());
}

TEST(MarkupPDFViewMenu, ARightClickOpensTheMenuOnlyOverAMarkup) {
    MenuRig rig;
    rig.session->setSelection({rig.b.id});
    // Over empty page space nothing opens (exec would not return here) and nothing changes.
    const QPointF empty = rig.at(0, 500, 200);
    QContextMenuEvent none(QContextMenuEvent::Mouse, empty.toPoint(), rig.view.viewport()->mapToGlobal(empty.toPoint()));
    // sendEvent returns after the event has been handled, so the selection can be checked straight
    // away.
    QApplication::sendEvent(rig.view.viewport(), &none);
    EXPECT_EQ(rig.session->selection(), QSet<QUuid>{rig.b.id});

    // The menu runs its own loop: it is looked at and closed from inside it.
    bool opened = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // With an interval of 0 the timer fires on each pass of the event loop. Until the menu is
        // showing there is no active popup, and the next pass tries again.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened = true;
            closer.stop();
            popup->close();
        }
    });
    // The timer must run before the event is sent, because sendEvent does not return until the
    // menu has closed.
    closer.start(0);
    const QPoint onA = rig.centreOf(rig.a).toPoint();
    QContextMenuEvent event(QContextMenuEvent::Mouse, onA, rig.view.viewport()->mapToGlobal(onA));
    QApplication::sendEvent(rig.view.viewport(), &event);
    EXPECT_TRUE(opened);
    // B was selected before the click. The selection moves to A and stays there although the menu
    // was closed without a choice.
    EXPECT_EQ(rig.session->selection(), QSet<QUuid>{rig.a.id});
    // The menu's loop let the canvas start rendering: none may outlive the document.
    EXPECT_TRUE(PdfView::waitForRendersForTesting(60000));
}

} // namespace
