#pragma once

#include "tools/OstrelShortcuts.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLineEdit;
class QTreeWidget;

namespace kestrin {

// The body of the keyboard-shortcut sheet: title and "Done", the note on the
// scheme, the link to the online reference (only when the build names one), a
// filter field and the reference list in sections. Keys are shown in the
// platform's notation, and the filter matches them as shown. A row for a command
// this program lacks (rulers, printing) says so instead of showing a key.
class KeyboardShortcutsView : public QWidget {
    Q_OBJECT

public:
    struct Section {
        QString category;
        QList<ostrel::OstrelShortcuts::Entry> entries;
    };

    explicit KeyboardShortcutsView(QWidget* parent = nullptr);

    // Rows whose name, category or shown keys contain the lower-cased query (not
    // trimmed; empty keeps all), in sections sorted by category text, rows in
    // reference order.
    static QList<Section> grouped(const QString& query);

    // The keys column of a row: its keys in native notation, or notAvailable().
    static QString shownKeys(const ostrel::OstrelShortcuts::Entry& entry);
    static QString notAvailable();

    QLineEdit* filterField() const { return filter_; }
    QTreeWidget* list() const { return list_; }

signals:
    void doneClicked();

private:
    void rebuild();

    QLineEdit* filter_ = nullptr;
    QTreeWidget* list_ = nullptr;
};

} // namespace kestrin
