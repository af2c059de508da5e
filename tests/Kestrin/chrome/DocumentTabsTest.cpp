// The tab bar and its tabs: what they show, the × and the context menu's rules.

#include "ChromeBarFixture.h"

#include "chrome/DocumentTab.h"
#include "chrome/DocumentTabBar.h"
#include "editing/MarkupCommand.h"
#include "widgets/KestrinButtonStyle.h"

#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

using namespace kestrin;
using kestrin::testing::click;
using kestrin::testing::item;
using kestrin::testing::itemTexts;
using ostrel::TileMode;

namespace {

// Shows a bar over the fixture's workspace. The tests change the workspace and read the tabs, or
// act on a tab and read the workspace.
class DocumentTabsTest : public kestrin::testing::ChromeBarFixture {
  protected:
    std::unique_ptr<DocumentTabBar> bar;

    void SetUp() override {
        // The base class comes first, since the bar is built on its workspace. A failed assertion
        // in SetUp keeps the test body from running.
        ChromeBarFixture::SetUp();
        bar = std::make_unique<DocumentTabBar>(*workspace);
        bar->resize(1000, 34);
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    }

    void TearDown() override {
        // The bar was built on the workspace, so it goes before the base class tears down.
        bar.reset();
        ChromeBarFixture::TearDown();
    }

    // The tab once the bar has laid out its changes.
    DocumentTab* tab(int index) const {
        // Layout changes arrive through the event loop, which a test body does not run, so pending
        // events are handled here. An index past the end gives null.
        QCoreApplication::processEvents();
        return bar->tabs().value(index);
    }

    // Goes through a real command, so the session turns dirty as it would for a user's edit.
    static void edit(DocumentSession& session) {
        session.perform(ostrel::MarkupCommand::addMarkup(kestrin::testing::markupOn(ostrel::MarkupKind::rectangle, 0)));
    }

    // The enabled menu items, by title.
    static QStringList enabledItems(DocumentTab* tab) {
        // The menu is built for this call and deleted with it, so it shows the state of this
        // moment.
        std::unique_ptr<QMenu> menu(tab->buildMenu());
        QStringList enabled;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->isEnabled()) {
                enabled.append(action->text());
            }
        }
        return enabled;
    }

    static void choose(DocumentTab* tab, const QString& text) {
        std::unique_ptr<QMenu> menu(tab->buildMenu());
        QAction* action = item(*menu, text);
        ASSERT_TRUE(action) << text.toStdString();
        // Checked because triggering a disabled action does nothing. A failed assertion leaves
        // only this helper: the calling test goes on.
        ASSERT_TRUE(action->isEnabled()) << text.toStdString();
        action->trigger();
    }
};

TEST_F(DocumentTabsTest, TabsFollowTheDocumentsAndShowTheirState) {
    EXPECT_TRUE(bar->tabs().isEmpty());
    DocumentSession& first = openPages(1);
    DocumentSession& second = openPages(1);
    ASSERT_EQ(bar->tabs().size(), 2);
    EXPECT_EQ(tab(0)->id(), first.id());
    EXPECT_FALSE(tab(0)->isActive());
    EXPECT_TRUE(tab(1)->isActive());
    EXPECT_EQ(tab(0)->selectButton()->toolTip(), "plan-1.pdf");
    EXPECT_EQ(tab(0)->closeButton()->toolTip(), "Close (Ctrl+W)");
    EXPECT_EQ(bar->height(), 34);
    EXPECT_EQ(tab(0)->height(), 26);

    EXPECT_FALSE(tab(1)->showsDirtyDot());
    edit(second);
    EXPECT_TRUE(tab(1)->showsDirtyDot());

    // The click activates, in place: the tabs are the same widgets.
    DocumentTab* kept = tab(1);
    click(tab(0)->selectButton());
    EXPECT_EQ(workspace->activeID(), first.id());
    EXPECT_TRUE(tab(0)->isActive());
    EXPECT_EQ(tab(1), kept);
}

TEST_F(DocumentTabsTest, ALongNameIsCutInTheMiddleAndTheTabStopsAt220) {
    DocumentSession& session = openPages(1);
    session.setDisplayName(QStringLiteral("A very long drawing name that goes on and on - sheet A-101.pdf"));
    QCoreApplication::processEvents();
    // The width and the cut title depend on the layout, so it is brought up to date before they
    // are read.
    bar->layout()->activate();
    EXPECT_LE(tab(0)->width(), 220);
    // Only the shown title is cut: U+2026 replaces the middle, the start and the extension stay,
    // and the tooltip keeps the full name.
    const QString shown = tab(0)->shownTitle();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("A very")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(".pdf")) << shown.toStdString();
    EXPECT_EQ(tab(0)->selectButton()->toolTip(), session.displayName());
}

TEST_F(DocumentTabsTest, MenuItemsAreEnabledByTheStateOfTheWorkspace) {
    openPages(1);
    EXPECT_EQ(itemTexts(*std::unique_ptr<QMenu>(tab(0)->buildMenu())),
              QStringList({"Tile Vertically", "Tile Horizontally", "Tile Grid", "Cascade", "Untile", "-", "Close",
                           "Close Others", "Close All", "-", "Save", "Show in File Manager", "Copy Path"}));
    // One saved document, not tiled.
    EXPECT_EQ(enabledItems(tab(0)), QStringList({"Tile Vertically", "Tile Horizontally", "Tile Grid", "Cascade",
                                                 "Close", "Close All", "Save", "Show in File Manager", "Copy Path"}));
    // A new untitled one beside it, then tiled.
    workspace->newDocument();
    ASSERT_EQ(bar->tabs().size(), 2);
    // A second document turns Close Others on. The untitled one offers no Show in File Manager,
    // but Copy Path stays and gives its name, Untitled, below.
    EXPECT_EQ(enabledItems(tab(1)), QStringList({"Tile Vertically", "Tile Horizontally", "Tile Grid", "Cascade",
                                                 "Close", "Close Others", "Close All", "Save", "Copy Path"}));
    choose(tab(1), "Tile Grid");
    EXPECT_EQ(workspace->tileMode(), TileMode::grid);
    // Tiling belongs to the workspace, so the menu of the other tab offers Untile too.
    EXPECT_TRUE(enabledItems(tab(0)).contains("Untile"));

    choose(tab(1), "Copy Path");
    EXPECT_EQ(ui.copied, QStringList({"Untitled"}));
    choose(tab(0), "Show in File Manager");
    ASSERT_EQ(ui.shownInFileManager.size(), 1);
    EXPECT_TRUE(ui.shownInFileManager[0].endsWith("plan-1.pdf"));
}

TEST_F(DocumentTabsTest, CascadeOnAnInactiveTabActivatesItAndCascades) {
    DocumentSession& first = openPages(1);
    openPages(1);
    // The second document is active at this point, so the menu belongs to an inactive tab.
    choose(tab(0), "Cascade");
    EXPECT_EQ(workspace->activeID(), first.id());
    EXPECT_EQ(workspace->tileMode(), TileMode::cascade);
    choose(tab(0), "Untile");
    EXPECT_EQ(workspace->tileMode(), TileMode::none);
}

TEST_F(DocumentTabsTest, TheCrossOfAnInactiveTabClosesItWithoutActivatingIt) {
    DocumentSession& first = openPages(1);
    DocumentSession& second = openPages(1);
    // Copied now, because the session is closed below and `first` is not to be read after that.
    const QUuid firstID = first.id();
    std::vector<std::optional<QUuid>> activeSeen;
    // Records even a brief change of the active document, which the final state alone would not
    // show. The bar is the context object, so the connection ends when TearDown resets it.
    QObject::connect(workspace.get(), &WorkspaceModel::activeIDChanged, bar.get(),
                     [&] { activeSeen.push_back(workspace->activeID()); });
    // Turns null when the tab widget is deleted. Deleting it at once would pull the tab from under
    // its own button's click.
    QPointer<DocumentTab> closing = tab(0);
    click(tab(0)->closeButton());
    EXPECT_TRUE(activeSeen.empty());
    EXPECT_EQ(workspace->documents().size(), 1);
    EXPECT_EQ(workspace->activeID(), second.id());
    ASSERT_EQ(bar->tabs().size(), 1);
    EXPECT_NE(tab(0)->id(), firstID);
    // The clicked tab goes once its click is over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closing);
}

// A Cancel ends Close All there: the tab asked about and the ones after it stay.
TEST_F(DocumentTabsTest, CloseAllAsksForEachEditedDocumentAndStopsAtCancel) {
    struct Case {
        const char* name;
        QList<SaveChoice> answers;
        QList<int> left; // of the tabs clean, edited, edited
    };
    // The clean tab closes without a question in each case. With dontSave, then cancel, tab 1
    // closes, tab 2 stays and two questions were asked.
    const Case cases[] = {
        {"cancel at the first edited", {SaveChoice::cancel}, {1, 2}},
        {"cancel at the second edited", {SaveChoice::dontSave, SaveChoice::cancel}, {2}},
        {"nothing cancelled", {SaveChoice::dontSave, SaveChoice::dontSave}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the workspace of what the last case left. Marking a document clean first keeps
        // close from asking about it.
        while (!workspace->documents().isEmpty()) {
            workspace->documents().constFirst()->setDirty(false);
            workspace->close(workspace->documents().constFirst()->id());
        }
        QList<QUuid> ids;
        for (int i = 0; i < 3; ++i) {
            DocumentSession& session = openPages(1);
            if (i > 0) {
                edit(session);
            }
            ids.append(session.id());
        }
        ui.saveQuestions.clear();
        ui.saveChoices = c.answers;
        choose(tab(1), "Close All");
        // Each answer is used once: fewer questions would mean an edited document closed unasked,
        // more that Close All went on after the cancel.
        EXPECT_EQ(ui.saveQuestions.size(), c.answers.size());
        QList<QUuid> left;
        for (int i : c.left) {
            left.append(ids[i]);
        }
        QList<QUuid> open;
        for (const DocumentSession* session : workspace->documents()) {
            open.append(session->id());
        }
        EXPECT_EQ(open, left);
        EXPECT_EQ(bar->tabs().size(), left.size());
    }
}

TEST_F(DocumentTabsTest, TheWheelScrollsTheTabsSideways) {
    for (int i = 0; i < 12; ++i) {
        openPages(1);
    }
    bar->resize(500, 34);
    // The first tab active: the row shows its start, with room to scroll right.
    workspace->activate(tab(0)->id());
    QCoreApplication::processEvents();
    QScrollArea* scroll = bar->scrollArea();
    // The scroll bar is hidden but still holds the range and position, so the tests read them from
    // it.
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    ASSERT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    const int before = scroll->horizontalScrollBar()->value();
    // One notch of a vertical wheel, turned towards the user: -120 in y and nothing in x. The tabs
    // must move sideways all the same.
    QWheelEvent wheel(QPointF(50, 17), scroll->mapToGlobal(QPointF(50, 17)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(scroll->viewport(), &wheel);
    EXPECT_GT(scroll->horizontalScrollBar()->value(), before);
}

} // namespace

namespace {

// Whether the tab lies wholly inside the part of the row the bar shows.
bool wholly(DocumentTabBar& bar, DocumentTab* tab) {
    // The tab's corner is mapped into the viewport's coordinates first, as its own position is
    // relative to its parent, which scrolls.
    QWidget* viewport = bar.scrollArea()->viewport();
    return viewport->rect().contains(QRect(tab->mapTo(viewport, QPoint(0, 0)), tab->size()));
}

} // namespace

TEST_F(DocumentTabsTest, TwentyTabsScrollByButtonsAndTheActiveOneStaysInView) {
    openPages(1);
    openPages(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->scrollLeftButton()->isVisible()) << "two tabs fit";
    EXPECT_FALSE(bar->scrollRightButton()->isVisible());

    // Starts at 2 because two documents are open already; the count ends at 20.
    for (int i = 2; i < 20; ++i) {
        openPages(1);
        QCoreApplication::processEvents();
        // Each new tab is the active one and comes into view.
        ASSERT_TRUE(tab(i)->isActive());
        EXPECT_TRUE(wholly(*bar, tab(i))) << i;
    }
    QAbstractButton* left = bar->scrollLeftButton();
    QAbstractButton* right = bar->scrollRightButton();
    ASSERT_TRUE(left->isVisible());
    ASSERT_TRUE(right->isVisible());
    EXPECT_TRUE(left->isEnabled());
    EXPECT_FALSE(right->isEnabled()) << "the last tab is in view";
    // The buttons sit in the bar after the tabs.
    EXPECT_TRUE(bar->rect().contains(QRect(right->mapTo(bar.get(), QPoint(0, 0)), right->size())));
    EXPECT_LE(bar->scrollArea()->geometry().right(), left->geometry().left());

    // Activating a tab out of view brings it in.
    ASSERT_FALSE(wholly(*bar, tab(0)));
    workspace->activate(tab(0)->id());
    QCoreApplication::processEvents();
    EXPECT_TRUE(wholly(*bar, tab(0)));
    EXPECT_FALSE(left->isEnabled());
    EXPECT_TRUE(right->isEnabled());

    // The right button steps tab by tab to the last one, each step showing the next tab whole.
    int clicks = 0;
    // The limit of 20 keeps a button that stays enabled from hanging the test. Ending below it
    // shows that the loop stopped because the right button was disabled.
    while (right->isEnabled() && clicks < 20) {
        const int before = bar->scrollArea()->horizontalScrollBar()->value();
        click(right);
        ++clicks;
        EXPECT_GT(bar->scrollArea()->horizontalScrollBar()->value(), before);
    }
    EXPECT_LT(clicks, 20);
    EXPECT_TRUE(wholly(*bar, tab(19)));
    click(left);
    EXPECT_TRUE(right->isEnabled());

    // A narrower bar keeps the active tab in view; closing most tabs hides the buttons.
    workspace->activate(tab(10)->id());
    bar->resize(400, 34);
    QCoreApplication::processEvents();
    EXPECT_TRUE(wholly(*bar, tab(10)));
    // Closing from the end takes the active tab 10 with it on the way down to two. The documents
    // are unedited, so no save question comes up, and the two tabs left fit even at a width of
    // 400.
    while (workspace->documents().size() > 2) {
        workspace->close(workspace->documents().last()->id());
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(right->isVisible());
}
