/*
 * Drives the file list through real clicks and compares its rows, as plain strings, with the state
 * of the workspace. The tests prepare documents and recent files on the workspace, show the panel
 * and then check which document became active and which rows are left. Time comes from a clock the
 * fixture sets, because the workspace ignores a file that is opened again too soon. A test that
 * opens files in sequence therefore moves the clock forward in between.
 */
#include <gtest/gtest.h>

#include "chrome/ChromeBarFixture.h"
#include "panels/FileAccessPanel.h"

#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>

using namespace kestrin;
using namespace kestrin::testing;
using RowKind = FileAccessPanel::RowKind;

namespace {

class FileAccessPanelTest : public ChromeBarFixture {
  protected:
    // Stands still unless a test moves it, so the time between two clicks is exactly what the test
    // says.
    QDateTime now = QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);
    std::unique_ptr<FileAccessPanel> panel;

    void SetUp() override {
        ChromeBarFixture::SetUp();
        // The base set-up has to come first, since the workspace is used here. The lambda reads
        // the member on each call, so later changes to `now` reach the workspace without setting
        // the clock again.
        workspace->setClock([this] { return now; });
    }

    // Builds the panel on the workspace as it is at this moment, so a test can prepare documents
    // before or after the call to cover the first fill or an update.
    FileAccessPanel& show() {
        panel = std::make_unique<FileAccessPanel>(*workspace);
        panel->resize(248, 400);
        panel->show();
        return *panel;
    }

    // Past the workspace's guard against opening a file twice in a row.
    void later() { now = now.addSecs(2); }

    // A one-page PDF at `relative` inside the test folder.
    QString pdfAt(const QString& relative) {
        const QString path = folder.filePath(relative);
        // EXPECT is used because ASSERT would need a function that returns nothing. The folder is
        // made first, as `relative` may name subfolders.
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        EXPECT_TRUE(pdftest::writeFile(path, pagesWithAnnotations(1)));
        return QFileInfo(path).absoluteFilePath();
    }

    QListView& list() { return *panel->list(); }

    // Every row as "kind:text", in order.
    QStringList rows() {
        QStringList all;
        // Indexed by the number stored under rowKindRole, so the order must match the values of
        // RowKind; a kind added there needs an entry here.
        static const char* const kinds[] = {"header", "document", "recent", "note"};
        for (int row = 0; row < list().model()->rowCount(); ++row) {
            const QModelIndex index = list().model()->index(row, 0);
            all.append(QString::fromLatin1(kinds[index.data(FileAccessPanel::rowKindRole).toInt()]) + ":" +
                       index.data().toString());
        }
        return all;
    }

    // Tells rows with the same file name apart by their full path. The result is -1 when no row
    // matches, which clickRow() reports as a failure.
    int rowWithTooltip(const QString& tooltip) {
        for (int row = 0; row < list().model()->rowCount(); ++row) {
            if (list().model()->index(row, 0).data(Qt::ToolTipRole).toString() == tooltip) {
                return row;
            }
        }
        return -1;
    }

    void clickRow(int row) {
        // A failed ASSERT leaves only this helper; the test itself goes on to its next check.
        ASSERT_GE(row, 0);
        const QRect rect = list().visualRect(list().model()->index(row, 0));
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, rect.center());
    }

    void clickRow(RowKind kind, const QString& text) { clickRow(panel->row(kind, text)); }

    // Empty both when nothing is active and when the active document has no file, as with an
    // untitled one.
    QString activePath() {
        DocumentSession* active = workspace->active();
        return active && active->url() ? *active->url() : QString();
    }
};

} // namespace

TEST_F(FileAccessPanelTest, ButtonsOpenAndCreateAndTheListsFollowTheWorkspace) {
    FileAccessPanel& shown = show();
    EXPECT_EQ(shown.openButton()->text(), "Open\u2026");
    EXPECT_EQ(rows(), QStringList({"header:Open", "header:Recent", "note:No recent files"}));

    click(shown.newButton());
    ASSERT_EQ(workspace->documents().size(), 1);
    EXPECT_EQ(rows(), QStringList({"header:Open", "document:Untitled", "header:Recent", "note:No recent files"}));

    const QString plan = pdfAt("plans/plan.pdf");
    ui.openChoices.append({plan});
    click(shown.openButton());
    EXPECT_EQ(ui.openPanels, 1);
    EXPECT_EQ(rows(), QStringList({"header:Open", "document:Untitled", "document:plan.pdf", "header:Recent",
                                   "recent:plan.pdf"}));
    // Row 4 is the recent entry: header 0, two documents at 1 and 2, the second header at 3.
    EXPECT_EQ(list().model()->index(4, 0).data(Qt::ToolTipRole).toString(), plan);

    // Closing a tab takes its row away; the file stays among the recent ones.
    workspace->close(workspace->active()->id());
    EXPECT_EQ(rows(), QStringList({"header:Open", "document:Untitled", "header:Recent", "recent:plan.pdf"}));
}

TEST_F(FileAccessPanelTest, RecentFilesOfTheSameNameKeepTheirOwnPaths) {
    const QString first = pdfAt("north/plan.pdf");
    const QString second = pdfAt("south/plan.pdf");
    workspace->open({first});
    later();
    workspace->open({second});
    for (DocumentSession* session : workspace->documents()) {
        workspace->close(session->id());
    }
    ASSERT_TRUE(workspace->documents().isEmpty());
    later();
    show();
    EXPECT_EQ(rows(), QStringList({"header:Open", "header:Recent", "recent:plan.pdf", "recent:plan.pdf"}));
    // The file opened last comes first, so "south" is at row 2 and "north" at row 3.
    EXPECT_EQ(rowWithTooltip(second), 2);
    EXPECT_EQ(rowWithTooltip(first), 3);

    clickRow(rowWithTooltip(first));
    EXPECT_EQ(activePath(), first);
    later();
    // The row is looked up again, because opening the first file may have changed the order of the
    // recent rows.
    clickRow(rowWithTooltip(second));
    EXPECT_EQ(activePath(), second);
    EXPECT_EQ(workspace->documents().size(), 2);
}

TEST_F(FileAccessPanelTest, ARowOfTheOpenSectionActivatesItsDocument) {
    workspace->newDocument();
    workspace->newDocument();
    const QList<DocumentSession*> documents = workspace->documents();
    show();
    ASSERT_EQ(workspace->activeID(), documents[1]->id());
    // The spies are created after the set-up, so they count only what the clicks below cause.
    QSignalSpy activeChanges(workspace.get(), &WorkspaceModel::activeIDChanged);
    QSignalSpy documentChanges(workspace.get(), &WorkspaceModel::documentsChanged);

    clickRow(RowKind::document, "Untitled 2");
    // The second document is active already, so clicking its row must change nothing and emit
    // nothing.
    EXPECT_EQ(activeChanges.count(), 0);
    EXPECT_EQ(documentChanges.count(), 0);

    clickRow(RowKind::document, "Untitled");
    EXPECT_EQ(workspace->activeID(), documents[0]->id());
    EXPECT_EQ(documentChanges.count(), 0);
}

TEST_F(FileAccessPanelTest, ARecentFileThatIsOpenActivatesItsTab) {
    const QString plan = pdfAt("plan.pdf");
    workspace->open({plan});
    // Puts another document in front, so that the click has to switch back to the open tab.
    workspace->newDocument();
    later();
    show();

    clickRow(RowKind::recentFile, "plan.pdf");
    EXPECT_EQ(activePath(), plan);
    EXPECT_EQ(workspace->documents().size(), 2);
    EXPECT_TRUE(ui.alerts.isEmpty());
}

TEST_F(FileAccessPanelTest, TwoClicksOnARecentFileWithinTheGuardOpenItOnce) {
    const QString plan = pdfAt("plan.pdf");
    workspace->open({plan});
    workspace->close(workspace->active()->id());
    workspace->newDocument();
    later();
    show();

    // This click opens the file at 10:00:02. The repeat at 10:00:03 falls within the guard and
    // leaves "Untitled" active; the one at 10:00:05 is past it and brings the tab forward, still
    // with two documents.
    clickRow(RowKind::recentFile, "plan.pdf");
    EXPECT_EQ(activePath(), plan);
    clickRow(RowKind::document, "Untitled");
    // A second click a second later is taken for the first one repeated.
    now = now.addMSecs(1000);
    clickRow(RowKind::recentFile, "plan.pdf");
    EXPECT_EQ(workspace->active()->displayName(), "Untitled");
    EXPECT_EQ(workspace->documents().size(), 2);

    later();
    clickRow(RowKind::recentFile, "plan.pdf");
    EXPECT_EQ(activePath(), plan);
    EXPECT_EQ(workspace->documents().size(), 2);
}

TEST_F(FileAccessPanelTest, ADocumentIsListedByItsNameAloneAndFollowsItsName) {
    workspace->newDocument();
    workspace->newDocument();
    DocumentSession& dirty = *workspace->documents()[0];
    show();
    const QStringList clean = rows();

    // Unsaved changes must leave the row's text as it was, without any marker.
    dirty.setDirty(true);
    EXPECT_EQ(rows(), clean);
    EXPECT_EQ(clean[1], "document:Untitled");

    // The panel is already showing, so the new name has to reach its row through an update and not
    // a fresh fill.
    dirty.setDisplayName("Renamed.pdf");
    EXPECT_EQ(rows(), QStringList({"header:Open", "document:Renamed.pdf", "document:Untitled 2", "header:Recent",
                                   "note:No recent files"}));
}
