/*
 * Runs the markups list panel as a real widget on a document session and checks both directions of
 * the link: session changes appear as rows, labels and selected rows, while clicks, typing and
 * menu choices filter or order the rows or write the session's selection. A test builds the panel
 * with show(), with markups added to the session before or after it, and the row helpers read
 * through the panel, so they need show() first. Ids come from serial numbers, which lets a test
 * find a markup again. Tests that drain the pending view commands do so before the step they
 * judge.
 */
#include <gtest/gtest.h>

#include "panels/PanelTestSupport.h"

#include "panels/MarkupTableModel.h"
#include "panels/MarkupsListPanel.h"
#include "widgets/KestrinButtonStyle.h"
#include "widgets/SymbolView.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

using namespace kestrin;
using namespace kestrin::testing;
using ostrel::Markup;
using ostrel::MarkupKind;
using ostrel::ViewCommand;

namespace {

class MarkupsListPanelTest : public ::testing::Test {
protected:
    void SetUp() override { session = sessionOf(pagesWithAnnotations(3)); }

    // The size is set before showing so that the table has a known viewport when rows are clicked
    // or scrolled. The window is made active because Qt gives keyboard focus only inside the
    // active window, and the focus checks depend on it. A second call replaces the panel, so
    // references from the first one end there.
    MarkupsListPanel& show() {
        panel = std::make_unique<MarkupsListPanel>(session.get());
        panel->resize(1000, 360);
        panel->show();
        QApplication::setActiveWindow(panel.get());
        return *panel;
    }

    // Reads the display text of one column from top to bottom in model order, so filtering and
    // sorting are visible in the result.
    QStringList column(int c) const {
        QStringList texts;
        const MarkupTableModel* model = panel->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            texts.append(model->index(r, c).data().toString());
        }
        return texts;
    }
    QStringList subjects() const { return column(MarkupTableModel::subject); }

    QStringList selectedSubjects() const {
        // A row counts here only if all its cells are selected. Qt promises no order for the
        // returned indexes, so they are sorted by row below to make the list comparable.
        QModelIndexList rows = panel->table()->selectionModel()->selectedRows(MarkupTableModel::subject);
        std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        QStringList texts;
        for (const QModelIndex& index : rows) {
            texts.append(index.data().toString());
        }
        return texts;
    }

    // visualRect() gives viewport coordinates, so the click has to go to the viewport and not to
    // the table itself. The row must be scrolled into view for the click to reach it.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        const QRect cell = panel->table()->visualRect(panel->model()->index(row, MarkupTableModel::subject));
        QTest::mouseClick(panel->table()->viewport(), Qt::LeftButton, modifiers, cell.center());
    }

    // Three markups: "A" and "B" on page 1, "C" on page 2, with distinct authors and ids.
    void addThree() {
        // The authors are chosen so that their order differs from the subjects: Ann, Moe, Zed puts
        // the rows as B, C, A. A sort by author can therefore never pass for the starting order.
        Markup a = listedMarkup(MarkupKind::rectangle, 0, 1);
        a.subject = QStringLiteral("A");
        a.author = QStringLiteral("Zed");
        Markup b = listedMarkup(MarkupKind::length, 0, 2);
        b.subject = QStringLiteral("B");
        b.author = QStringLiteral("Ann");
        Markup c = listedMarkup(MarkupKind::ellipse, 1, 3);
        c.subject = QStringLiteral("C");
        c.author = QStringLiteral("Moe");
        addAll(*session, {a, b, c});
    }
    // The id depends on the serial alone, so the kind and page passed here do not matter.
    QUuid idOf(int serial) const { return listedMarkup(MarkupKind::pen, 0, serial).id; }

    // The panel works on a raw pointer to the session. Members are destroyed in reverse order, so
    // keeping the session declared first makes it outlive the panel.
    std::unique_ptr<DocumentSession> session;
    std::unique_ptr<MarkupsListPanel> panel;
};

} // namespace

TEST_F(MarkupsListPanelTest, ANewDocumentShowsTheControlsAndNoMarkupsYet) {
    MarkupsListPanel& p = show();
    EXPECT_EQ(p.searchField()->placeholderText(), QStringLiteral("Search markups"));
    EXPECT_EQ(p.kindMenuButton()->text(), QStringLiteral("All types"));
    EXPECT_EQ(p.statusMenuButton()->text(), QStringLiteral("All statuses"));
    EXPECT_EQ(p.sortMenuButton()->text(), QStringLiteral("Page"));
    EXPECT_EQ(p.directionSymbol()->symbol(), QStringLiteral("arrow.up"));
    EXPECT_EQ(p.directionButton()->toolTip(), QStringLiteral("Ascending"));
    EXPECT_EQ(p.thisPageBox()->text(), QStringLiteral("This page"));
    EXPECT_FALSE(p.thisPageBox()->isChecked());
    EXPECT_EQ(p.countLabel()->text(), QStringLiteral("0"));
    EXPECT_TRUE(p.emptyLabel()->isVisible());
    // "Yet" is the wording for a session without markups. When filters hide existing ones the text
    // is "No markups match".
    EXPECT_EQ(p.emptyLabel()->text(), QStringLiteral("No markups yet"));

    QStringList headers;
    for (int c = 0; c < p.model()->columnCount(); ++c) {
        headers.append(p.model()->headerData(c, Qt::Horizontal).toString());
        // widths() is indexed by the same column number as the model, so its entries must stay in
        // column order.
        EXPECT_GE(p.table()->horizontalHeader()->sectionSize(c), MarkupTableModel::widths()[std::size_t(c)].minimum);
    }
    EXPECT_EQ(headers, (QStringList{"Type", "Page", "Author", "Date", "Subject", "Comments", "Status", "Measurement"}));
    EXPECT_EQ(p.table()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(p.table()->font().pixelSize(), 11);
}

TEST_F(MarkupsListPanelTest, CellsShowTheMarkupAsTheListHasIt) {
    Markup rect = listedMarkup(MarkupKind::rectangle, 0, 1);
    rect.comments = QStringLiteral("check");
    // Page indexes start at 0 in the markup and at 1 in the cell: page 2 here shows as "3".
    Markup len = listedMarkup(MarkupKind::length, 2, 2);
    len.status = ostrel::MarkupStatus::accepted;
    addAll(*session, {rect, len});
    MarkupsListPanel& p = show();

    EXPECT_EQ(column(MarkupTableModel::type), (QStringList{"Rectangle", "Length"}));
    EXPECT_EQ(column(MarkupTableModel::page), (QStringList{"1", "3"}));
    EXPECT_EQ(column(MarkupTableModel::author), (QStringList{"Ana Reviewer", "Ana Reviewer"}));
    EXPECT_EQ(column(MarkupTableModel::comments), (QStringList{"check", ""}));
    EXPECT_EQ(column(MarkupTableModel::status), (QStringList{"None", "Accepted"}));
    // A rectangle has no measurement: an empty cell.
    EXPECT_EQ(column(MarkupTableModel::measurement), (QStringList{"", "100.00 pt"}));
    // The expected text comes from dateText() itself, so this check holds in any locale and time
    // zone. The format has its own test.
    EXPECT_EQ(column(MarkupTableModel::date)[0], MarkupTableModel::dateText(rect.createdAt));
    // The type cell supplies its picture as a QPixmap, and the page cell answers the same role
    // with an invalid variant.
    EXPECT_FALSE(p.model()->index(0, MarkupTableModel::type).data(Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_FALSE(p.model()->index(0, MarkupTableModel::page).data(Qt::DecorationRole).isValid());
    EXPECT_EQ(p.countLabel()->text(), QStringLiteral("2"));
    EXPECT_FALSE(p.emptyLabel()->isVisible());
}

TEST(MarkupTableModel, DatesShowTheAbbreviatedMonthAndTheLocalTime) {
    // The fifth of the month at 14:07 UTC stays in March 2024 in every time zone: 12 hours back
    // gives 02:07 on the 5th, 14 hours ahead 04:07 on the 6th. The month and year checks thus do
    // not depend on where the test runs.
    const QDateTime utc(QDate(2024, 3, 5), QTime(14, 7), Qt::UTC);
    const QDateTime local = utc.toLocalTime();
    const QString text = MarkupTableModel::dateText(utc);
    EXPECT_TRUE(text.contains(QLocale().monthName(local.date().month(), QLocale::ShortFormat))) << text.toStdString();
    // Some locales spell the short and the long name of March alike. The second half of the
    // condition keeps the test from failing there.
    EXPECT_FALSE(text.contains(QLocale().monthName(local.date().month(), QLocale::LongFormat)) &&
                 QLocale().monthName(3, QLocale::LongFormat) != QLocale().monthName(3, QLocale::ShortFormat));
    EXPECT_TRUE(text.contains(QStringLiteral("2024")));
    // Hours and minutes in local time, no seconds.
    EXPECT_TRUE(text.contains(QLocale().toString(local.time(), QStringLiteral("mm")))) << text.toStdString();
    // The time has zero seconds, so printing them would add ":00" to the text.
    EXPECT_FALSE(text.contains(QStringLiteral(":00"))) << text.toStdString();
    // An invalid date gives an empty cell instead of some placeholder.
    EXPECT_TRUE(MarkupTableModel::dateText(QDateTime()).isEmpty());
}

TEST_F(MarkupsListPanelTest, SearchNarrowsTheRowsAndBlanksShowThemAll) {
    addThree();
    MarkupsListPanel& p = show();
    QTest::keyClicks(p.searchField(), QStringLiteral("zzz"));
    EXPECT_TRUE(subjects().isEmpty());
    EXPECT_TRUE(p.emptyLabel()->isVisible());
    // The session still holds three markups, so the message speaks of a failed match.
    EXPECT_EQ(p.emptyLabel()->text(), QStringLiteral("No markups match"));
    EXPECT_EQ(p.countLabel()->text(), QStringLiteral("0"));

    p.searchField()->clear();
    EXPECT_EQ(subjects(), (QStringList{"A", "B", "C"}));
    EXPECT_FALSE(p.emptyLabel()->isVisible());

    // Text made only of blanks counts as no search, although no row contains three spaces in a row
    // in its subject or author.
    QTest::keyClicks(p.searchField(), QStringLiteral("   "));
    EXPECT_EQ(subjects().size(), 3);

    p.searchField()->clear();
    // Lower-case "ann" finds B through its author "Ann", so the search ignores case and looks
    // beyond the subject.
    QTest::keyClicks(p.searchField(), QStringLiteral("ann"));
    EXPECT_EQ(subjects(), QStringList{"B"});
}

TEST_F(MarkupsListPanelTest, TypingOneCharacterCostsOneRefreshAndTheCursorReadoutNone) {
    addThree();
    MarkupsListPanel& p = show();
    // Building and showing the panel may refresh it as well, so the count is compared with this
    // starting value and not with a fixed number.
    const int before = p.refreshCount();
    QTest::keyClick(p.searchField(), Qt::Key_A);
    EXPECT_EQ(p.refreshCount(), before + 1);
    // None of these three changes can alter which rows exist or their order. The cursor ones can
    // come with every mouse move, so refreshing on them would rebuild the list over and over.
    session->setCursorText(QStringLiteral("X: 1    Y: 2"));
    session->updateCursor(0, ostrel::Vec2{10, 10});
    session->setSelection({idOf(1)});
    EXPECT_EQ(p.refreshCount(), before + 1);
}

TEST_F(MarkupsListPanelTest, KindAndStatusMenusToggleTheirEntriesAndNameTheChoice) {
    addThree();
    MarkupsListPanel& p = show();
    chooseFromMenu(p.kindMenuButton(), QStringLiteral("Rectangle"));
    EXPECT_EQ(p.kindMenuButton()->text(), QStringLiteral("Rectangle"));
    EXPECT_EQ(subjects(), QStringList{"A"});
    chooseFromMenu(p.kindMenuButton(), QStringLiteral("Length"));
    // One chosen kind is named on the button; from two on, only their number is shown.
    EXPECT_EQ(p.kindMenuButton()->text(), QStringLiteral("2 types"));
    EXPECT_EQ(subjects(), (QStringList{"A", "B"}));
    for (QAction* action : p.kindMenuButton()->menu()->actions()) {
        const bool chosen = action->text() == QStringLiteral("Rectangle") || action->text() == QStringLiteral("Length");
        // An icon marks the chosen entries. The "All types" entry must have none while any kind is
        // chosen, and it is checked here too.
        EXPECT_EQ(!action->icon().isNull(), chosen) << action->text().toStdString();
    }
    chooseFromMenu(p.kindMenuButton(), QStringLiteral("Length"));  // chosen again: removed
    EXPECT_EQ(p.kindMenuButton()->text(), QStringLiteral("Rectangle"));
    // This entry empties the set of chosen kinds, which lifts the filter.
    chooseFromMenu(p.kindMenuButton(), QStringLiteral("All types"));
    EXPECT_EQ(p.kindMenuButton()->text(), QStringLiteral("All types"));
    EXPECT_EQ(subjects().size(), 3);

    // Every kind chosen one by one.
    for (QAction* action : p.kindMenuButton()->menu()->actions()) {
        // Only entries that stand for a kind carry data. The check skips "All types", whose
        // trigger would clear the choices made so far. The set is empty at the start, so each
        // trigger adds one kind and none is toggled off.
        if (action->data().isValid()) {
            action->trigger();
        }
    }
    // Having every kind chosen is not folded back into "All types": the button still counts them,
    // though the rows are the same.
    EXPECT_EQ(p.kindMenuButton()->text(), QStringLiteral("16 types"));
    EXPECT_EQ(subjects().size(), 3);

    // All kinds are still chosen, so it is the status filter alone that empties the list.
    chooseFromMenu(p.statusMenuButton(), QStringLiteral("Accepted"));
    EXPECT_EQ(p.statusMenuButton()->text(), QStringLiteral("Accepted"));
    EXPECT_TRUE(subjects().isEmpty());
    EXPECT_EQ(p.emptyLabel()->text(), QStringLiteral("No markups match"));
    // Statuses widen each other: a row needs to match just one of the chosen ones. The three
    // markups have status None, so they return although Accepted stays chosen.
    chooseFromMenu(p.statusMenuButton(), QStringLiteral("None"));
    EXPECT_EQ(p.statusMenuButton()->text(), QStringLiteral("2 statuses"));
    EXPECT_EQ(subjects().size(), 3);
    chooseFromMenu(p.statusMenuButton(), QStringLiteral("All statuses"));
    EXPECT_EQ(p.statusMenuButton()->text(), QStringLiteral("All statuses"));
}

TEST_F(MarkupsListPanelTest, ThisPageFollowsThePageTheViewShows) {
    addThree();
    MarkupsListPanel& p = show();
    QTest::mouseClick(p.thisPageBox(), Qt::LeftButton);
    ASSERT_TRUE(p.thisPageBox()->isChecked());
    EXPECT_EQ(subjects(), (QStringList{"A", "B"}));
    // The last argument is the page index, from 0. The filter has to follow it without the box
    // being clicked again: index 1 leaves only C, and index 2 has no markups at all.
    session->applyViewState(1.0, false, 1);
    EXPECT_EQ(subjects(), QStringList{"C"});
    session->applyViewState(1.0, false, 2);
    EXPECT_TRUE(subjects().isEmpty());
    EXPECT_EQ(p.emptyLabel()->text(), QStringLiteral("No markups match"));
    QTest::mouseClick(p.thisPageBox(), Qt::LeftButton);
    EXPECT_EQ(subjects().size(), 3);
}

TEST_F(MarkupsListPanelTest, SortKeyKeepsTheDirectionAndTheDirectionButtonSwapsArrowAndTooltip) {
    addThree();
    MarkupsListPanel& p = show();
    chooseFromMenu(p.sortMenuButton(), QStringLiteral("Author"));
    EXPECT_EQ(p.sortMenuButton()->text(), QStringLiteral("Author"));
    // Ascending by author is Ann, Moe, Zed, which belongs to B, C, A.
    EXPECT_EQ(subjects(), (QStringList{"B", "C", "A"}));

    QTest::mouseClick(p.directionButton(), Qt::LeftButton);
    EXPECT_EQ(p.directionSymbol()->symbol(), QStringLiteral("arrow.down"));
    EXPECT_EQ(p.directionButton()->toolTip(), QStringLiteral("Descending"));
    EXPECT_EQ(subjects(), (QStringList{"A", "C", "B"}));

    chooseFromMenu(p.sortMenuButton(), QStringLiteral("Subject"));
    EXPECT_EQ(p.directionSymbol()->symbol(), QStringLiteral("arrow.down"));
    // Choosing another key keeps the descending direction, so the subjects run from C to A.
    EXPECT_EQ(subjects(), (QStringList{"C", "B", "A"}));

    QTest::mouseClick(p.directionButton(), Qt::LeftButton);
    EXPECT_EQ(p.directionSymbol()->symbol(), QStringLiteral("arrow.up"));
    EXPECT_EQ(p.directionButton()->toolTip(), QStringLiteral("Ascending"));
    EXPECT_EQ(subjects(), (QStringList{"A", "B", "C"}));

    QStringList titles;
    for (QAction* action : p.sortMenuButton()->menu()->actions()) {
        titles.append(action->text());
        // Unlike the kind menu, this one puts no mark on the current entry. The button text alone
        // names the key.
        EXPECT_TRUE(action->icon().isNull());
    }
    EXPECT_EQ(titles, (QStringList{"Type", "Page", "Author", "Date", "Subject", "Comments", "Status", "Measurement"}));
}

TEST_F(MarkupsListPanelTest, TiesKeepTheOrderOfTheIdTextInBothDirections) {
    QList<Markup> same;
    // The markups go in as 3, 1, 2 so that neither the order of adding nor its reverse equals the
    // expected one.
    for (int serial : {3, 1, 2}) {
        Markup m = listedMarkup(MarkupKind::rectangle, 0, serial);
        m.subject = QStringLiteral("S%1").arg(serial);
        m.author = QStringLiteral("Same");
        same.append(m);
    }
    addAll(*session, same);
    MarkupsListPanel& p = show();
    chooseFromMenu(p.sortMenuButton(), QStringLiteral("Author"));
    EXPECT_EQ(subjects(), (QStringList{"S1", "S2", "S3"}));
    QTest::mouseClick(p.directionButton(), Qt::LeftButton);
    // Descending turns round the comparison of the key only, not that of the ids. Reversing the
    // finished list instead would give S3, S2, S1.
    EXPECT_EQ(subjects(), (QStringList{"S1", "S2", "S3"}));
}

TEST_F(MarkupsListPanelTest, AHeaderClickDoesNotReorder) {
    addThree();
    MarkupsListPanel& p = show();
    QHeaderView* header = p.table()->horizontalHeader();
    for (int c : {int(MarkupTableModel::author), int(MarkupTableModel::subject)}) {
        const QPoint middle(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2);
        // Two clicks are needed to catch a sorting header. On the subject column, one ascending
        // sort would leave A, B, C as it is, and only a second click that flips the direction
        // would show.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
        EXPECT_EQ(subjects(), (QStringList{"A", "B", "C"}));
    }
    // A header click must not select a column either, since that would reach the session as a
    // selection.
    EXPECT_TRUE(session->selection().isEmpty());
}

TEST_F(MarkupsListPanelTest, ClickingRowsWritesTheSelectionAndRevealsOnlyWhatWasAdded) {
    addThree();
    MarkupsListPanel& p = show();
    // Drops whatever was queued while the session was filled and the panel shown, so the next call
    // returns only what the click caused.
    session->takePendingCommands();

    clickRow(1);
    EXPECT_EQ(session->selection(), QSet<QUuid>{idOf(2)});
    const Markup b = *session->markup(idOf(2));
    // The revealed area is the markup's bounds with 24 added on each side. Bounds from x 100 with
    // width 50 become x 76 with width 98.
    const ostrel::Rect2 r = b.bounds();
    EXPECT_EQ(session->takePendingCommands(),
              (QList<ViewCommand>{ViewCommand::Reveal{0, {r.x - 24, r.y - 24, r.width + 48, r.height + 48}}}));
    EXPECT_EQ(QApplication::focusWidget(), p.table());

    // The row already selected: nothing moves.
    clickRow(1);
    EXPECT_EQ(session->selection(), QSet<QUuid>{idOf(2)});
    EXPECT_TRUE(session->takePendingCommands().isEmpty());

    // Added with a modifier: the added one is revealed.
    clickRow(2, Qt::ControlModifier);
    EXPECT_EQ(session->selection(), (QSet<QUuid>{idOf(2), idOf(3)}));
    const QList<ViewCommand> added = session->takePendingCommands();
    // Row 1 was selected already, so there is a single command, and its page index 1 is that of C,
    // the row just added.
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(std::get<ViewCommand::Reveal>(added[0].value).page, 1);

    // Deselected: written, nothing revealed.
    clickRow(1, Qt::ControlModifier);
    EXPECT_EQ(session->selection(), QSet<QUuid>{idOf(3)});
    EXPECT_TRUE(session->takePendingCommands().isEmpty());

    // Clicking one of several selected rows keeps only it, and reveals nothing new.
    clickRow(0, Qt::ShiftModifier);
    ASSERT_EQ(session->selection().size(), 3);
    // The shift click added rows and may have queued a reveal. It is dropped so that the plain
    // click after it is judged alone.
    session->takePendingCommands();
    clickRow(0);
    // Row 0 was part of the old selection, so the new one only shrinks. A reveal needs a markup
    // that was not selected before.
    EXPECT_EQ(session->selection(), QSet<QUuid>{idOf(1)});
    EXPECT_TRUE(session->takePendingCommands().isEmpty());
}

TEST_F(MarkupsListPanelTest, TheTableTakesTheFocusBeforeItWritesTheSelection) {
    addThree();
    MarkupsListPanel& p = show();
    // Stands for an edit field elsewhere in the panel that still has uncommitted text when the
    // table selection changes.
    auto* editor = new QLineEdit(&p);
    editor->show();
    editor->setFocus();
    ASSERT_TRUE(editor->hasFocus());
    QTest::keyClicks(editor, QStringLiteral("12"));  // an edit that commits when the focus leaves
    // Stays without a value if the edit never commits, which is different from a commit that sees
    // an empty selection.
    std::optional<QSet<QUuid>> selectionAtCommit;
    QObject::connect(editor, &QLineEdit::editingFinished, [&] { selectionAtCommit = session->selection(); });

    // A change the table makes without a click (as the keyboard does).
    p.table()->selectRow(2);
    ASSERT_TRUE(selectionAtCommit);
    // At commit time the session must still have the old, empty selection. If the table wrote
    // first, an edit meant for the old selection would meet the new one.
    EXPECT_TRUE(selectionAtCommit->isEmpty());
    EXPECT_EQ(session->selection(), QSet<QUuid>{idOf(3)});
    EXPECT_TRUE(p.table()->hasFocus());
}

TEST_F(MarkupsListPanelTest, ASelectionFromTheCanvasShowsAsSelectedRowsAndIsWrittenOnce) {
    addThree();
    MarkupsListPanel& p = show();
    session->takePendingCommands();
    // Counts every write to the session's selection, including any that the table would send back.
    QSignalSpy written(session.get(), &DocumentSession::selectionChanged);
    session->setSelection({idOf(1), idOf(3)});
    EXPECT_EQ(selectedSubjects(), (QStringList{"A", "C"}));
    // Selecting the rows in the table is itself a selection change. It must not be written back to
    // the session, or one change could go round between the two.
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(session->selection(), (QSet<QUuid>{idOf(1), idOf(3)}));
    // The selection was made outside the table, so the panel does not move the view.
    EXPECT_TRUE(session->takePendingCommands().isEmpty());

    session->setSelection({});
    EXPECT_TRUE(selectedSubjects().isEmpty());
    EXPECT_EQ(written.count(), 2);
    EXPECT_EQ(p.table()->selectionModel()->selectedRows().size(), 0);
}

TEST_F(MarkupsListPanelTest, RefreshesKeepTheScrollPositionAndTheSelection) {
    QList<Markup> many;
    for (int i = 1; i <= 200; ++i) {
        Markup m = listedMarkup(MarkupKind::rectangle, 0, i);
        // Padding to three digits makes text order equal to number order. Without it "M10" would
        // sort before "M2".
        m.subject = QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0'));
        many.append(m);
    }
    addAll(*session, many);
    MarkupsListPanel& p = show();
    chooseFromMenu(p.sortMenuButton(), QStringLiteral("Subject"));
    session->setSelection({idOf(120)});
    QScrollBar* bar = p.table()->verticalScrollBar();
    // The rows must overflow the table's height, or there would be no scroll position to keep.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();

    // A new markup changes the rows; one edited in place does not.
    Markup extra = listedMarkup(MarkupKind::ellipse, 0, 999);
    // "M000" sorts before all others, so every existing row moves down by one. The selection must
    // follow the id of M120 and not its old row number, and the scroll bar must keep its value
    // through the change. Serial 999 keeps the id apart from the 200 in use.
    extra.subject = QStringLiteral("M000");
    session->perform(ostrel::MarkupCommand::addMarkup(extra));
    EXPECT_EQ(p.model()->rowCount(), 201);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(selectedSubjects(), QStringList{"M120"});

    // The replace command takes the markup before and after the edit, so the current state is
    // copied from the session first.
    Markup edited = *session->markup(idOf(5));
    Markup after = edited;
    after.comments = QStringLiteral("edited");
    session->perform(ostrel::MarkupCommand::replaceMarkup(edited, after));
    // The row is looked up by id, because the inserted markup has shifted the positions.
    EXPECT_EQ(p.model()->index(p.model()->rowOf(idOf(5)), MarkupTableModel::comments).data().toString(),
              QStringLiteral("edited"));
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(selectedSubjects(), QStringList{"M120"});
}

TEST_F(MarkupsListPanelTest, OneRectangleDrawnShowsOneRowOnPageOne) {
    MarkupsListPanel& p = show();
    // The panel is already open here, so the row has to arrive through the session's change and
    // not through the panel's first fill.
    session->perform(ostrel::MarkupCommand::addMarkup(listedMarkup(MarkupKind::rectangle, 0, 1)));
    EXPECT_EQ(column(MarkupTableModel::type), QStringList{"Rectangle"});
    EXPECT_EQ(column(MarkupTableModel::page), QStringList{"1"});
    EXPECT_EQ(p.countLabel()->text(), QStringLiteral("1"));
    EXPECT_FALSE(p.emptyLabel()->isVisible());
    // Undo leaves the session without markups, so the text returns to "yet" and not to "match".
    session->undo();
    EXPECT_EQ(p.countLabel()->text(), QStringLiteral("0"));
    EXPECT_EQ(p.emptyLabel()->text(), QStringLiteral("No markups yet"));
}

TEST(MarkupsListPanelLabels, MenuTitlesNameTheChoice) {
    using K = MarkupKind;
    using S = ostrel::MarkupStatus;
    // The labels are static functions of the chosen set and need no panel: an empty set means no
    // filter, one entry gives its name, more give the count.
    EXPECT_EQ(MarkupsListPanel::kindLabel({}), QStringLiteral("All types"));
    EXPECT_EQ(MarkupsListPanel::kindLabel({K::area}), QStringLiteral("Area"));
    EXPECT_EQ(MarkupsListPanel::kindLabel({K::area, K::pen, K::count}), QStringLiteral("3 types"));
    EXPECT_EQ(MarkupsListPanel::statusLabel({}), QStringLiteral("All statuses"));
    EXPECT_EQ(MarkupsListPanel::statusLabel({S::cancelled}), QStringLiteral("Cancelled"));
    EXPECT_EQ(MarkupsListPanel::statusLabel({S::cancelled, S::none}), QStringLiteral("2 statuses"));
}
