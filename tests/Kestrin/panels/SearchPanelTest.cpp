/*
 * Checks the search over markups and page text, first as a plain function from a list of markups,
 * a document and a needle to hits, then through the panel with typed queries and clicks. The
 * documents are small PDFs built in memory, so the number and place of the words are known. Markup
 * hits come before text hits, and the panel keeps its hits as they were found until the next
 * search. Clicking a hit queues a reveal command in the session; tests empty that queue just
 * before the click, so that what they read afterwards comes from it.
 */
#include <gtest/gtest.h>

#include "panels/PanelTestSupport.h"

#include "panels/SearchHitModel.h"
#include "panels/SearchPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace kestrin;
using namespace kestrin::testing;
using ostrel::Markup;
using ostrel::MarkupKind;
using ostrel::ViewCommand;

namespace {

// Four pages of Helvetica text. Pages 0, 1 and 3 hold `perPage` times "word" each (page 3's
// after a line of other text); page 2 holds "Unique place" once, at x 72 on baseline 500.
QByteArray textPages(int perPage) {
    QByteArray words;
    for (int i = 0; i < perPage; ++i) {
        // Each word starts 14 points below the one before. From 780 the first is at 766 and the
        // fiftieth at 780 - 50 × 14 = 80, still on a page 792 high.
        words += "0 -14 Td (word) Tj ";
    }
    // Objects are numbered by their place in the list below: 1 the catalog, 2 the page tree, 3 to
    // 6 the pages, 7 the font and 8 to 11 the contents. The placeholder takes the contents'
    // number, so the order of the list must not change.
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                            "/Resources << /Font << /F1 7 0 R >> >> /Contents %1 0 R >>";
    return pdftest::buildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
        QByteArray(page).replace("%1", "8"),
        QByteArray(page).replace("%1", "9"),
        QByteArray(page).replace("%1", "10"),
        QByteArray(page).replace("%1", "11"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        pdftest::stream("", "BT /F1 10 Tf 40 780 Td " + words + "ET"),
        pdftest::stream("", "BT /F1 10 Tf 40 780 Td " + words + "ET"),
        pdftest::stream("", "BT /F1 24 Tf 72 500 Td (Unique place) Tj ET"),
        pdftest::stream("", "BT /F1 10 Tf 40 780 Td (other) Tj " + words + "ET"),
    });
}

Markup titled(int serial, const QString& subject, const QString& comments = {}, const QString& author = {}) {
    Markup m = listedMarkup(MarkupKind::rectangle, serial % 3, serial);
    // All three searched texts are overwritten, even by empty strings, so that nothing the helper
    // filled in can produce a hit by chance.
    m.subject = subject;
    m.comments = comments;
    m.author = author;
    return m;
}

QStringList titles(const QList<SearchHit>& hits) {
    QStringList texts;
    for (const SearchHit& hit : hits) {
        texts.append(hit.title);
    }
    return texts;
}

class SearchPanelTest : public ::testing::Test {
protected:
    SearchPanel& show(int perPage = 2) {
        session = sessionOf(textPages(perPage));
        panel = std::make_unique<SearchPanel>(session.get());
        panel->resize(300, 500);
        panel->show();
        return *panel;
    }
    void search(const QString& query) {
        // Emptying the field does not drop earlier hits; it is Return that runs the new search.
        panel->queryField()->clear();
        QTest::keyClicks(panel->queryField(), query);
        QTest::keyClick(panel->queryField(), Qt::Key_Return);
    }
    void clickHit(int row) {
        QListView* list = panel->resultList();
        // A list view takes its mouse events on the viewport, and visualRect is in the same
        // coordinates. The row has to lie within the visible part of the list.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    }

    // Declared before the panel, which holds a plain pointer to it: members are destroyed in
    // reverse order, so the panel goes first.
    std::unique_ptr<DocumentSession> session;
    std::unique_ptr<SearchPanel> panel;
};

} // namespace

TEST_F(SearchPanelTest, BlanksOnlyLeaveTheButtonDisabledAndReturnFindsNothing) {
    SearchPanel& p = show();
    EXPECT_EQ(p.queryField()->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(p.searchButton()->text(), QStringLiteral("Search"));
    EXPECT_FALSE(p.searchButton()->isEnabled());
    EXPECT_EQ(p.emptyLabel()->text(), QStringLiteral("Search text and markups."));
    EXPECT_TRUE(p.emptyLabel()->isVisible());

    // The button stays disabled, yet Return still runs a search, and its empty result changes the
    // label from the prompt to "No matches."
    search(QStringLiteral(" \t "));
    EXPECT_FALSE(p.searchButton()->isEnabled());
    EXPECT_TRUE(p.hits().isEmpty());
    EXPECT_EQ(p.emptyLabel()->text(), QStringLiteral("No matches."));

    QTest::keyClicks(p.queryField(), QStringLiteral("w"));
    EXPECT_TRUE(p.searchButton()->isEnabled());
    // With no hits to keep, an emptied field brings back the prompt.
    p.queryField()->clear();
    EXPECT_EQ(p.emptyLabel()->text(), QStringLiteral("Search text and markups."));
}

TEST(SearchPanelHits, MarkupsMatchOnSubjectCommentsAndAuthorJoinedByBlanks) {
    // A document without text, so that whatever is found comes from the markups.
    const PdfDocument blank = *PdfDocument::createBlank();
    const QList<Markup> markups = {
        titled(1, QStringLiteral("Door frame"), QStringLiteral("check on site"), QStringLiteral("Ana Reviewer")),
        titled(2, QStringLiteral("Window"), QString(), QStringLiteral("Bob")),
        titled(3, QString::fromUtf8("Cafe\u0301 wall"), QStringLiteral("paint"), QString()),
    };
    struct Case {
        const char* needle;
        QStringList found;
    };
    // The first markup is searched as "Door frame check on site Ana Reviewer", which is why "frame
    // check" matches across two fields. The second becomes "Window", two blanks and "Bob", so the
    // needle needs both blanks.
    const std::vector<Case> cases = {
        {"ana reviewer", {"Door frame"}},                 // lower case finds the capitalised author
        {"frame check", {"Door frame"}},                  // the subject's last word, a blank, the comments' first
        {"window  bob", {"Window"}},                      // empty comments still stand between two blanks
        {"window bob", {}},
        {"  DOOR  ", {"Door frame"}},                     // trimmed
        {"caf\u00e9", {QString::fromUtf8("Cafe\u0301 wall")}},  // canonically equivalent
        {"Rectangle", {}},                                // the kind is not searched
        {"None", {}},                                     // nor the status
        {"1", {}},                                        // nor the page number
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titles(SearchPanel::findHits(markups, blank, QString::fromUtf8(c.needle))), c.found) << c.needle;
    }
    const Markup measured = listedMarkup(MarkupKind::length, 0, 9);
    ASSERT_TRUE(measured.measurement);
    // The text of a measurement is not searched either, although it is shown to the user
    // elsewhere.
    EXPECT_TRUE(SearchPanel::findHits({measured}, blank, measured.measurement->display).isEmpty());

    const QList<SearchHit> hits = SearchPanel::findHits(markups, blank, QStringLiteral("door"));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].markupID, markups[0].id);
    EXPECT_EQ(hits[0].page, markups[0].pageIndex);
    EXPECT_EQ(hits[0].rect, markups[0].bounds());
    // A hit gets a new id in each search, so ids cannot be used to recognise the same match in two
    // results.
    EXPECT_NE(hits[0].id, SearchPanel::findHits(markups, blank, QStringLiteral("door"))[0].id);
}

TEST(SearchPanelHits, TextHitsStopOnceTheListPassesEighty) {
    const PdfDocument doc = openData(textPages(50));  // 150 "word" on pages 0, 1 and 3
    struct Case {
        int markupHits;
        int perPage;
        qsizetype total;
    };
    // The limit is checked after a text hit has been added. Ten markup hits leave room for 71 text
    // hits, 81 in all; with 80 one more is still added; and 100 markup hits are all kept and
    // followed by one text hit, giving 101.
    for (const Case c : {Case{10, 50, 81}, Case{100, 50, 101}, Case{80, 50, 81}, Case{79, 50, 81}, Case{0, 50, 81}}) {
        QList<Markup> markups;
        for (int i = 0; i < c.markupHits; ++i) {
            markups.append(titled(i, QStringLiteral("Word %1").arg(i)));
        }
        // Matches nothing, so a search that returned all the markups would give a wrong total.
        markups.append(titled(500, QStringLiteral("unrelated")));
        const QList<SearchHit> hits = SearchPanel::findHits(markups, doc, QStringLiteral("word"));
        ASSERT_EQ(hits.size(), c.total) << c.markupHits;
        for (int i = 0; i < c.markupHits; ++i) {
            EXPECT_EQ(hits[i].title, QStringLiteral("Word %1").arg(i));
            EXPECT_TRUE(hits[i].markupID);
        }
        // Text hits follow the markup hits in page order: the page number may repeat but must not
        // go back.
        int lastPage = 0;
        for (qsizetype i = c.markupHits; i < hits.size(); ++i) {
            EXPECT_FALSE(hits[i].markupID);
            EXPECT_EQ(hits[i].title, QStringLiteral("word"));
            EXPECT_GE(hits[i].page, lastPage);
            lastPage = hits[i].page;
        }
    }
    // The first 71 text hits: all 50 of page 0, then 21 of page 1.
    QList<Markup> ten;
    for (int i = 0; i < 10; ++i) {
        ten.append(titled(i, QStringLiteral("Word")));
    }
    const QList<SearchHit> hits = SearchPanel::findHits(ten, doc, QStringLiteral("word"));
    EXPECT_EQ(std::count_if(hits.cbegin(), hits.cend(), [](const SearchHit& h) { return !h.markupID && h.page == 0; }), 50);
    EXPECT_EQ(std::count_if(hits.cbegin(), hits.cend(), [](const SearchHit& h) { return !h.markupID && h.page == 1; }), 21);

    // Many markup hits and no text occurrence: every markup hit, nothing more.
    QList<Markup> hundred;
    // The word does not occur in the page text, so no text hit is added. Markup hits themselves
    // are not limited.
    for (int i = 0; i < 100; ++i) {
        hundred.append(titled(i, QStringLiteral("Kestrel")));
    }
    EXPECT_EQ(SearchPanel::findHits(hundred, doc, QStringLiteral("kestrel")).size(), 100);
}

TEST_F(SearchPanelTest, ATextHitShowsItsPageAndItsClickRevealsItsBoundsGrownByTwelve) {
    SearchPanel& p = show();
    Markup kept = titled(1, QStringLiteral("Kept"));
    // Selected beforehand to show that a click on a text hit leaves the selection alone.
    addAll(*session, {kept});
    session->setSelection({kept.id});
    // Throws away what the set-up may have queued, so the list read after the click holds the
    // click's command alone.
    session->takePendingCommands();

    search(QStringLiteral("unique"));
    ASSERT_EQ(p.hits().size(), 1);
    const SearchHit hit = p.hits()[0];
    // The title is the text as it stands on the page, with its capital, not the query as typed.
    EXPECT_EQ(hit.title, QStringLiteral("Unique"));
    EXPECT_EQ(hit.page, 2);
    EXPECT_FALSE(hit.markupID);
    ASSERT_TRUE(hit.rect);
    EXPECT_NEAR(hit.rect->x, 72, 0.5);
    // Page coordinates run upwards, so the top edge is y plus height and has to lie above the
    // baseline at 500.
    EXPECT_GT(hit.rect->y + hit.rect->height, 500);
    // Pages are stored from 0 and shown from 1: page 2 appears as "Page 3".
    EXPECT_EQ(p.resultList()->model()->index(0, 0).data(SearchHitModel::captionRole).toString(), QStringLiteral("Page 3"));
    EXPECT_EQ(p.resultList()->model()->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Unique"));
    EXPECT_TRUE(p.resultList()->isVisible());
    EXPECT_FALSE(p.emptyLabel()->isVisible());

    clickHit(0);
    // The margin of 12 goes on all four sides, so the origin moves by 12 and the width and height
    // grow by 24.
    const ostrel::Rect2 r = *hit.rect;
    EXPECT_EQ(session->takePendingCommands(),
              (QList<ViewCommand>{ViewCommand::Reveal{2, {r.x - 12, r.y - 12, r.width + 24, r.height + 24}}}));
    EXPECT_EQ(session->selection(), QSet<QUuid>{kept.id});
}

TEST_F(SearchPanelTest, AMarkupHitReplacesTheSelectionAndShowsTheMarkupWhereItIsNow) {
    SearchPanel& p = show();
    Markup a = titled(1, QStringLiteral("Alpha note"));
    Markup b = titled(2, QStringLiteral("Beta"));
    addAll(*session, {a, b});
    // Both are selected, so the click has to replace the selection and not merely add to it.
    session->setSelection({a.id, b.id});

    QTest::keyClicks(p.queryField(), QStringLiteral("alpha"));
    QTest::mouseClick(p.searchButton(), Qt::LeftButton);
    ASSERT_EQ(p.hits().size(), 1);

    // Moved after the search: the stored rectangle is not used.
    Markup moved = a;
    moved.geometry = ostrel::MarkupGeometry::Rectangle{{300, 300, 40, 20}};
    session->perform(ostrel::MarkupCommand::replaceMarkup(a, moved));
    // Makes sure that the stored rectangle and the present one differ; otherwise the check below
    // could not tell which was used.
    ASSERT_NE(session->markup(a.id)->bounds(), *p.hits()[0].rect);
    session->takePendingCommands();

    clickHit(0);
    EXPECT_EQ(session->selection(), QSet<QUuid>{a.id});
    // Taken from the session after the move. A markup is revealed with 24 on each side, twice the
    // margin of a text hit, hence the 48 added to width and height.
    const ostrel::Rect2 now = session->markup(a.id)->bounds();
    EXPECT_EQ(session->takePendingCommands(),
              (QList<ViewCommand>{ViewCommand::Reveal{a.pageIndex, {now.x - 24, now.y - 24, now.width + 48, now.height + 48}}}));
}

TEST_F(SearchPanelTest, ResultsAreASnapshotThatClearingTheFieldKeeps) {
    SearchPanel& p = show();
    search(QStringLiteral("word"));
    // Two occurrences on each of pages 0, 1 and 3.
    ASSERT_EQ(p.hits().size(), 6);
    p.queryField()->clear();
    EXPECT_EQ(p.hits().size(), 6);
    EXPECT_TRUE(p.resultList()->isVisible());

    // Would match the last query, but the list is not searched again when the markups change.
    addAll(*session, {titled(1, QStringLiteral("word"))});
    EXPECT_EQ(p.hits().size(), 6);

    // A search without result does replace the old hits, and the label takes the place of the
    // list.
    search(QStringLiteral("absent"));
    EXPECT_TRUE(p.hits().isEmpty());
    EXPECT_EQ(p.emptyLabel()->text(), QStringLiteral("No matches."));
    EXPECT_TRUE(p.emptyLabel()->isVisible());
}
