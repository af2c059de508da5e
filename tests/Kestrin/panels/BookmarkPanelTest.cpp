/*
 * Checks how a PDF outline becomes a tree of rows and which view commands those rows send, then
 * checks the texts of side panels that only have a placeholder. A bookmark test builds a PDF in
 * memory, opens a session on it and gives that session to a panel. Mouse events go to the tree's
 * viewport, and their effect is read back from the session's pending commands. Taking the commands
 * also empties the queue, so each check sees just what happened since the one before. The
 * placeholder tests need no session.
 */
#include <gtest/gtest.h>

#include "panels/PanelTestSupport.h"

#include "panels/BookmarkPanel.h"
#include "panels/PlaceholderPanel.h"
#include "widgets/TextStyles.h"

#include <QLabel>
#include <QTreeWidget>

using namespace kestrin;
using namespace kestrin::testing;
using ostrel::ViewCommand;

namespace {

// Two pages and an outline:
//   "Plans" -> page 1 at XYZ (100, 600)
//     "Ground floor" -> page 0, Fit (a page without a point)
//   "Notes" (no destination)
//   a title long enough to take many lines -> page 1, Fit
QByteArray outlinedPdf() {
    // References such as "5 0 R" count these strings from 1, so the outline root is the fifth one.
    // Inserting or moving a string shifts every later number and the references have to follow.
    // Page indexes come from /Kids instead: object 3 is page 0 and object 4 is page 1.
    return pdftest::buildPdf({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Outlines /First 6 0 R /Last 9 0 R /Count 3 >>",
        "<< /Title (Plans) /Parent 5 0 R /Next 8 0 R /First 7 0 R /Last 7 0 R /Dest [4 0 R /XYZ 100 600 0] >>",
        "<< /Title (Ground floor) /Parent 6 0 R /Dest [3 0 R /Fit] >>",
        "<< /Title (Notes) /Parent 5 0 R /Prev 6 0 R /Next 9 0 R >>",
        "<< /Title (Schedule of every door and window with frames finishes hardware and the fire ratings "
        "required by the authority having jurisdiction over this project) /Parent 5 0 R /Prev 8 0 R "
        "/Dest [4 0 R /Fit] >>",
    });
}

class BookmarkPanelTest : public ::testing::Test {
protected:
    // Opening may already have queued commands; they are taken here so that a test's first check
    // sees only its own clicks. The fixed size matters too, because the width decides how titles
    // wrap.
    BookmarkPanel& show(const QByteArray& pdf) {
        session = sessionOf(pdf);
        session->takePendingCommands();
        panel = std::make_unique<BookmarkPanel>(session.get());
        panel->resize(220, 400);
        panel->show();
        return *panel;
    }
    // Searches nested rows as well, collapsed or not. Gives null when no title matches exactly,
    // and the first match when several do.
    QTreeWidgetItem* row(const QString& title) const {
        const QList<QTreeWidgetItem*> found = panel->tree()->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // The item must be non-null and visible: a row under a collapsed parent has an empty
    // rectangle, and the click would miss it.
    void click(QTreeWidgetItem* item) {
        QTreeWidget* tree = panel->tree();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }

    // Members are destroyed in reverse order, so the panel goes before the session whose pointer
    // it was given. Keep the session declared first.
    std::unique_ptr<DocumentSession> session;
    std::unique_ptr<BookmarkPanel> panel;
};

} // namespace

TEST_F(BookmarkPanelTest, AParentHasAnExpanderAndALeafNone) {
    BookmarkPanel& p = show(outlinedPdf());
    EXPECT_TRUE(p.tree()->isVisible());
    EXPECT_FALSE(p.emptyLabel()->isVisible());
    ASSERT_EQ(p.tree()->topLevelItemCount(), 3);
    QTreeWidgetItem* plans = row(QStringLiteral("Plans"));
    ASSERT_TRUE(plans);
    EXPECT_EQ(plans->childCount(), 1);
    // Only rows with children have the branch indicator; it toggles without navigating.
    EXPECT_FALSE(plans->isExpanded());
    const QRect rect = p.tree()->visualItemRect(plans);
    // The branch indicator is drawn in the indentation to the left of the item's rectangle, so
    // half an indentation left of that edge hits its middle.
    QTest::mouseClick(p.tree()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() - p.tree()->indentation() / 2, rect.center().y()));
    EXPECT_TRUE(plans->isExpanded());
    EXPECT_TRUE(session->takePendingCommands().isEmpty());
    QTreeWidgetItem* ground = row(QStringLiteral("Ground floor"));
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->childCount(), 0);
    EXPECT_EQ(ground->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

    // The expansion stays: the tree is built once.
    session->perform(ostrel::MarkupCommand::addMarkup(listedMarkup(ostrel::MarkupKind::rectangle, 0, 1)));
    // Reading `plans` here relies on the same rule: a rebuilt tree would have deleted the item and
    // left the pointer dangling.
    EXPECT_TRUE(plans->isExpanded());
}

TEST_F(BookmarkPanelTest, ClicksGoToTheDestination) {
    BookmarkPanel& p = show(outlinedPdf());
    // "Ground floor" is a child row and has no clickable rectangle until its parent is expanded.
    p.tree()->expandAll();

    click(row(QStringLiteral("Plans")));
    // The point (100, 600) becomes a 48 by 48 rectangle centred on it: 100 - 24 = 76 and 600 - 24
    // = 576.
    EXPECT_EQ(session->takePendingCommands(), (QList<ViewCommand>{ViewCommand::Reveal{1, {76, 576, 48, 48}}}));
    click(row(QStringLiteral("Ground floor")));
    EXPECT_EQ(session->takePendingCommands(), (QList<ViewCommand>{ViewCommand::GoToPage{0}}));
    click(row(QStringLiteral("Notes")));
    EXPECT_TRUE(session->takePendingCommands().isEmpty());
}

TEST_F(BookmarkPanelTest, LongTitlesStopAfterTwoLines) {
    BookmarkPanel& p = show(outlinedPdf());
    // Index 2 is the long title, since "Ground floor" is a child of "Plans" and does not count
    // among the top-level rows.
    QTreeWidgetItem* longRow = p.tree()->topLevelItem(2);
    QTreeWidgetItem* shortRow = row(QStringLiteral("Notes"));
    const int lineHeight = QFontMetrics(p.tree()->font()).lineSpacing();
    const int twoLines = p.tree()->visualItemRect(longRow).height();
    const int oneLine = p.tree()->visualItemRect(shortRow).height();
    // Comparing two rows cancels whatever padding they share, which leaves exactly the one extra
    // line.
    EXPECT_EQ(twoLines - oneLine, lineHeight);
}

TEST_F(BookmarkPanelTest, ADocumentWithoutAnOutlineSaysSo) {
    BookmarkPanel& p = show(pagesWithAnnotations(1));
    EXPECT_FALSE(p.tree()->isVisible());
    EXPECT_TRUE(p.emptyLabel()->isVisible());
    EXPECT_EQ(p.emptyLabel()->text(), QStringLiteral("This PDF has no bookmarks."));
    EXPECT_EQ(p.emptyLabel()->alignment(), Qt::AlignCenter);
}

TEST(PlaceholderPanel, EachCaseWithoutAPanelHasItsTexts) {
    using P = ostrel::SidePanel;
    const std::vector<std::pair<P, PlaceholderPanel::Texts>> expected = {
        {P::layers, {"Layers", "Optional-content layers are not editable in this build."}},
        {P::spaces, {"Spaces", "Spaces are not available in this build."}},
        {P::signatures, {"Signatures", "Digital signatures are not available in this build."}},
        {P::links, {"Links", "Link editing is not available in this build."}},
        {P::sets, {"Sets", "Drawing sets are not available in this build."}},
        {P::hubwell, {"Hubwell", "Hubwell sessions and projects are not available in this build."}},
        {P::forms, {"Forms", "Form filling is not available in this build."}},
        {P::flags, {"Flags", "Flags are not available in this build."}},
        {P::modelTree, {"3D Model Tree", "3D model trees are not available in this build."}},
        {P::javascript, {"JavaScript Console", "The JavaScript console is not available in this build."}},
    };
    // Counts the panels that were compared with a table row. Without it, a table row whose panel
    // allCases() leaves out would go unchecked.
    int placeholders = 0;
    for (const P panel : ostrel::allCases<P>()) {
        const auto found = std::find_if(expected.cbegin(), expected.cend(), [&](const auto& e) { return e.first == panel; });
        const std::optional<PlaceholderPanel::Texts> texts = PlaceholderPanel::texts(panel);
        // A panel missing from the table must have no placeholder texts at all, so giving a panel
        // a placeholder means adding it above and raising the count.
        if (found == expected.cend()) {
            EXPECT_FALSE(texts) << ostrel::name(panel).toStdString();
            continue;
        }
        ++placeholders;
        EXPECT_EQ(texts, found->second) << ostrel::name(panel).toStdString();
    }
    EXPECT_EQ(placeholders, 10);
}

TEST(PlaceholderPanel, ShowsTheTitleAsAHeadlineAboveTheDetailAtTheTopLeft) {
    // The markup in the title shows that it is displayed literally and not read as rich text.
    PlaceholderPanel panel(QStringLiteral("Layers <b>"), QStringLiteral("Optional-content layers are not editable in this build."));
    panel.resize(300, 400);
    panel.show();
    EXPECT_EQ(panel.titleLabel()->text(), QStringLiteral("Layers <b>"));
    EXPECT_EQ(panel.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(panel.titleLabel()->font(), textFont(TextStyle::headline));
    EXPECT_EQ(panel.detailLabel()->font(), textFont(TextStyle::callout));
    EXPECT_EQ(panel.titleLabel()->geometry().topLeft(), QPoint(12, 12));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of 8. A
    // title of height 20 at top 12 has its bottom at 31, so the detail starts at 40.
    EXPECT_EQ(panel.detailLabel()->geometry().top(), panel.titleLabel()->geometry().bottom() + 1 + 8);
    EXPECT_EQ(panel.detailLabel()->geometry().left(), 12);
}
