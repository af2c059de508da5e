#pragma once

// Sessions with markups for the side-panel tests, and the view commands they queue.

#include "session/SessionTestSupport.h"

#include "editing/MarkupCommand.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <vector>

namespace kestrin::testing {

// The markup with a readable id: ids order by their text, so serial 1 sorts before serial 2.
inline ostrel::Markup listedMarkup(ostrel::MarkupKind kind, int page, int serial) {
    ostrel::Markup m = ostrel::samples::sampleMarkup(kind, page);
    m.id = QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(serial, 12, 10, QLatin1Char('0')));
    return m;
}

inline void addAll(DocumentSession& session, const QList<ostrel::Markup>& markups) {
    std::vector<ostrel::MarkupCommand> adds;
    for (const ostrel::Markup& m : markups) {
        adds.push_back(ostrel::MarkupCommand::addMarkup(m));
    }
    session.perform(ostrel::MarkupCommand::group(std::move(adds)), QStringLiteral("Add"));
}

// Opens the button's pull-down menu with a real click and chooses the entry of that text with
// the keyboard, as a user would.
inline void chooseFromMenu(QPushButton* button, const QString& text) {
    bool chosen = false;
    QTimer::singleShot(0, button, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                menu->setActiveAction(action);
                chosen = true;
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(chosen) << text.toStdString();
}

} // namespace kestrin::testing
