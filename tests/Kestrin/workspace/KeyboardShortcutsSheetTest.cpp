/*
 * Drives the keyboard shortcuts dialog through its real widgets. The fixture opens it with the
 * presenter, types into the filter field key by key, and the helpers read the tree back as
 * sections and rows. Tests share `dialog` and `view`, and `view` lives inside the dialog, so both
 * have to be fetched again after a sheet is closed and reopened. A closed sheet is deleted by a
 * posted event, so flushDeletes() comes before a check that it is gone. The last test calls the
 * grouping function directly, with no window.
 */
#include <gtest/gtest.h>

#include "session/ShortcutKeys.h"
#include "workspace/KeyboardShortcutsPresenter.h"
#include "workspace/KeyboardShortcutsView.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using kestrin::KeyboardShortcutsView;

namespace {

// A section reduced to its heading and row count, so that a whole list is compared in one
// EXPECT_EQ. The stream operator lets a mismatch print as "Edit:7".
struct Shown {
    QString category;
    int rows = 0;
    friend bool operator==(const Shown&, const Shown&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
        return out << s.category.toStdString() << ":" << s.rows;
    }
};

// Keeps the order of the tree's top-level items, so a comparison checks the order of the sections
// as well as their sizes.
std::vector<Shown> sections(const KeyboardShortcutsView& view) {
    std::vector<Shown> shown;
    for (int i = 0; i < view.list()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = view.list()->topLevelItem(i);
        shown.push_back({item->text(0), item->childCount()});
    }
    return shown;
}

// The tree keeps ownership of the items. Filtering changes which items it holds, so the rows are
// gathered anew after each change of the filter.
std::vector<QTreeWidgetItem*> rows(const KeyboardShortcutsView& view) {
    std::vector<QTreeWidgetItem*> all;
    for (int i = 0; i < view.list()->topLevelItemCount(); ++i) {
        for (int j = 0; j < view.list()->topLevelItem(i)->childCount(); ++j) {
            all.push_back(view.list()->topLevelItem(i)->child(j));
        }
    }
    return all;
}

// deleteLater() only posts an event, which waits for an event loop that the tests do not run. The
// null receiver covers the pending deletes of every object in this thread.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The visibility check leaves out a sheet that is closed but not deleted yet. It also leaves out
// `owner`, which is never shown, though a recursive child search may find the view beneath it.
int openSheets() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->findChild<KeyboardShortcutsView*>() && widget->isVisible()) {
            ++count;
        }
    }
    return count;
}

class KeyboardShortcutsSheet : public ::testing::Test {
protected:
    // A fatal failure here makes the test body be skipped, so the tests can use `dialog` and
    // `view` without checking them first.
    void SetUp() override {
        dialog = kestrin::KeyboardShortcutsPresenter::show(&owner);
        ASSERT_TRUE(dialog);
        view = dialog->findChild<KeyboardShortcutsView*>();
        ASSERT_TRUE(view);
    }
    // Some tests close the sheet themselves, and `dialog` is null by then. Flushing here keeps a
    // closed sheet from lingering into the next test.
    void TearDown() override {
        if (dialog) {
            dialog->close();
        }
        flushDeletes();
    }

    // Replaces the filter by real key events, as a user would, instead of setting the text. The
    // closing assertion only leaves this helper, not the calling test.
    void type(const QString& text) {
        view->filterField()->clear();
        for (const QChar character : text) {
            if (character.unicode() < 0x80) {
                QTest::keyClick(view->filterField(), character.toLatin1());
            } else {
                // QTest only maps ASCII to keys; other characters arrive as text.
                QTest::sendKeyEvent(QTest::Press, view->filterField(), Qt::Key_unknown, QString(character),
                                    Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, view->filterField(), Qt::Key_unknown, QString(character),
                                    Qt::NoModifier);
            }
        }
        ASSERT_EQ(view->filterField()->text(), text);
    }

    QWidget owner;
    // Becomes null when the dialog is destroyed, which lets the tests tell a deleted sheet from a
    // hidden one.
    QPointer<QDialog> dialog;
    // A plain pointer to a child of the dialog: it is not cleared when the dialog goes.
    KeyboardShortcutsView* view = nullptr;
};

} // namespace

TEST_F(KeyboardShortcutsSheet, IsAFloatingNonModalPanelWithTheSchemesTexts) {
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Keyboard Shortcuts"));
    EXPECT_EQ(dialog->size(), QSize(560, 640));
    EXPECT_EQ(view->filterField()->placeholderText(), QStringLiteral("Filter shortcuts"));
    EXPECT_TRUE(view->filterField()->text().isEmpty());
    QStringList labels;
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        labels << label->text();
    }
    EXPECT_TRUE(labels.contains(QStringLiteral("Keyboard Shortcuts")));
    EXPECT_TRUE(
        labels.contains(QStringLiteral("Ostrel 21 defaults with the Ctrl and Alt keys of Linux desktops. "
                                       "Single-letter tool keys match Harwick’s documentation.")));
    // The build names no reference page: no link rather than a broken one.
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("documentationLink")) != nullptr,
              kestrin::ShortcutKeys::documentationUrl().has_value());
    // Searched without a name, so this relies on Done being the first push button found in the
    // view.
    const QPushButton* done = view->findChild<QPushButton*>();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text(), QStringLiteral("Done"));
    // The default button is the one a dialog clicks on Return, even while the focus is in the
    // filter field.
    EXPECT_TRUE(done->isDefault());
}

TEST_F(KeyboardShortcutsSheet, EmptyFilterShowsEverySectionInTextOrderWithKeysInNativeNotation) {
    const std::vector<Shown> expected = {{"Edit", 7},      {"File", 6}, {"Markup", 20}, {"Measure", 9},
                                         {"Selection", 7}, {"View", 12}, {"Window", 9}};
    // The fixed indices below follow from this order: 1 is File and 3 is Measure.
    EXPECT_EQ(sections(*view), expected);
    // Rows keep reference order inside their section.
    const QTreeWidgetItem* measure = view->list()->topLevelItem(3);
    EXPECT_EQ(measure->child(0)->text(0), QStringLiteral("Measure / Length"));
    EXPECT_EQ(measure->child(0)->text(1), QStringLiteral("M / Alt+Shift+L"));
    EXPECT_EQ(view->list()->topLevelItem(1)->child(3)->text(1), QStringLiteral("Ctrl+Shift+S"));
    for (const QTreeWidgetItem* row : rows(*view)) {
        EXPECT_FALSE(row->text(1).contains(u'⌘')) << row->text(0).toStdString();
    }
}

TEST_F(KeyboardShortcutsSheet, FilterMatchesNameCategoryAndShownKeysIgnoringCase) {
    // The category matches for all 20 Markup rows. The one Window row comes in by its name,
    // "Markups".
    type(QStringLiteral("MARKUP"));
    EXPECT_EQ(sections(*view), (std::vector<Shown>{{"Markup", 20}, {"Window", 1}}));
    EXPECT_EQ(view->list()->topLevelItem(1)->child(0)->text(0), QStringLiteral("Markups"));

    // Every ⌘ row is shown with Ctrl but Rulers and Print, which promise no key; Show Grid (⇧F9)
    // is the other View row without it.
    type(QStringLiteral("ctrl"));
    // Against the full list, File drops from 6 to 5 without Print, and View from 12 to 10 without
    // Rulers and Show Grid.
    EXPECT_EQ(sections(*view), (std::vector<Shown>{{"Edit", 6}, {"File", 5}, {"View", 10}, {"Window", 1}}));
    // Sections without a match disappear, so the indices shift: Window is 3 here but was 1 for
    // "MARKUP".
    EXPECT_EQ(view->list()->topLevelItem(3)->child(0)->text(0), QStringLiteral("Preferences"));
    type(QStringLiteral("not available"));
    EXPECT_EQ(sections(*view), (std::vector<Shown>{{"File", 1}, {"View", 1}}));
    EXPECT_EQ(view->list()->topLevelItem(0)->child(0)->text(0), QStringLiteral("Print"));
    EXPECT_EQ(view->list()->topLevelItem(1)->child(0)->text(0), QStringLiteral("Rulers"));

    // The key signs are never shown, so they find nothing.
    type(QStringLiteral("⌘"));
    EXPECT_TRUE(sections(*view).empty());

    // With no match the tree is wholly empty; no bare headings stay behind.
    type(QStringLiteral("zzz"));
    EXPECT_TRUE(sections(*view).empty());

    // A lone space is not trimmed away but searched for like any other character, in name, keys
    // and category.
    type(QStringLiteral(" "));
    QStringList kept;
    for (const QTreeWidgetItem* row : rows(*view)) {
        const QString category = row->parent()->text(0);
        EXPECT_TRUE(row->text(0).contains(u' ') || row->text(1).contains(u' ') || category.contains(u' '))
            << row->text(0).toStdString();
        kept << row->text(0);
    }
    for (const char* name : {"Text Box", "Measure / Length", "Side by Side", "Zoom Tool", "Save As"}) {
        EXPECT_TRUE(kept.contains(QString::fromUtf8(name))) << name;
    }
    // Neither row has a space in any searched text. Had the space counted as an empty filter, both
    // would still be listed.
    EXPECT_FALSE(kept.contains(QStringLiteral("Arrow")));
    EXPECT_FALSE(kept.contains(QStringLiteral("Undo")));

    // Back to empty: everything again.
    view->filterField()->clear();
    EXPECT_EQ(sections(*view).size(), 7u);
}

TEST_F(KeyboardShortcutsSheet, ShowingAgainRaisesTheOpenSheetKeepingItsFilter) {
    type(QStringLiteral("pen"));
    // The same pointer together with a count of one rules out both a second sheet and a
    // replacement for the first.
    EXPECT_EQ(kestrin::KeyboardShortcutsPresenter::show(&owner), dialog.data());
    EXPECT_EQ(openSheets(), 1);
    EXPECT_EQ(view->filterField()->text(), QStringLiteral("pen"));
}

TEST_F(KeyboardShortcutsSheet, ClosedSheetIsGoneAndTheNextOneStartsEmpty) {
    type(QStringLiteral("pen"));
    dialog->close();
    // Until this runs, the closed dialog may still exist, merely hidden.
    flushDeletes();
    EXPECT_TRUE(dialog.isNull());

    // Stored in the fixture's members so that TearDown() closes this second sheet too.
    dialog = kestrin::KeyboardShortcutsPresenter::show(&owner);
    ASSERT_TRUE(dialog);
    view = dialog->findChild<KeyboardShortcutsView*>();
    EXPECT_TRUE(view->filterField()->text().isEmpty());
    EXPECT_EQ(sections(*view).size(), 7u);
    EXPECT_EQ(openSheets(), 1);
}

TEST_F(KeyboardShortcutsSheet, ReturnTriggersDone) {
    type(QStringLiteral("pen"));
    QTest::keyClick(view->filterField(), Qt::Key_Return);
    // Holds whether the sheet is already deleted or only hidden; the flush below then settles that
    // it is deleted.
    EXPECT_FALSE(dialog && dialog->isVisible());
    flushDeletes();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(openSheets(), 0);
}

TEST(KeyboardShortcutsGrouping, SectionsSortedByTextRowsInReferenceOrder) {
    const QList<KeyboardShortcutsView::Section> all = KeyboardShortcutsView::grouped(QString());
    ASSERT_EQ(all.size(), 7);
    int total = 0;
    // The strict comparison of neighbours rejects a repeated category as well as a wrong order.
    for (qsizetype i = 0; i < all.size(); ++i) {
        total += static_cast<int>(all[i].entries.size());
        if (i > 0) {
            EXPECT_LT(all[i - 1].category, all[i].category);
        }
    }
    // The sum of the section sizes the unfiltered sheet shows: 7 + 6 + 20 + 9 + 7 + 12 + 9.
    EXPECT_EQ(total, 70);
    // Index 2 is Markup, after Edit and File.
    EXPECT_EQ(all[2].entries.front().name, QStringLiteral("Arrow"));
    EXPECT_EQ(all[2].entries.back().name, QStringLiteral("Tidefill"));
}
