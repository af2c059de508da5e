#pragma once

// A workspace with documents of a given number of letter pages open in it, for the bars under
// the document.

#include "pdf/PdfTestFiles.h"
#include "session/DocumentSession.h"
#include "session/SessionTestSupport.h"
#include "workspace/WorkspaceFixture.h"

#include <QAbstractButton>
#include <QMenu>
#include <QTest>
#include <QWidget>

namespace kestrin::testing {

class ChromeBarFixture : public WorkspaceFixture {
  protected:
    int opened = 0;

    void SetUp() override {
        WorkspaceFixture::SetUp();
        start();
    }

    // Opens a new file of `pages` pages; it becomes the active tab.
    DocumentSession& openPages(int pages) {
        const QString file = folder.filePath(QStringLiteral("plan-%1.pdf").arg(++opened));
        EXPECT_TRUE(pdftest::writeFile(file, pagesWithAnnotations(pages)));
        workspace->open({file});
        DocumentSession* session = workspace->active();
        if (!session) {
            throw std::runtime_error("test document does not open");
        }
        return *session;
    }
};

// The button of `parent` whose tooltip is `tooltip`; null when there is none or several.
template <class Button = QAbstractButton>
Button* buttonWithTooltip(const QWidget& parent, const QString& tooltip) {
    Button* found = nullptr;
    for (Button* button : parent.findChildren<Button*>()) {
        if (button->toolTip() == tooltip) {
            if (found) {
                return nullptr;
            }
            found = button;
        }
    }
    return found;
}

inline void click(QAbstractButton* button) {
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// The texts of the menu's items in order, "-" for a separator.
inline QStringList itemTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

inline QAction* item(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Clicks the item of an open menu where it is drawn.
inline void clickItem(QMenu& menu, const QString& text) {
    QAction* action = item(menu, text);
    ASSERT_TRUE(action) << text.toStdString();
    ASSERT_TRUE(menu.isVisible());
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
}

} // namespace kestrin::testing
