#pragma once

#include "panels/SearchHit.h"

#include "markup/Markup.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace kestrin {

class DocumentSession;
class PdfDocument;
class SearchHitModel;

// The search panel: looks for a text in the session's markups (subject, comments and author) and
// in the text of its pages, and lists what it found. A search runs only when asked (the Search
// button or Return in the field), on the main thread; its results stay as they were found until
// the next search, whatever happens to the document meanwhile.
//
// Clicking a markup result selects that markup alone and brings it into view where it is now;
// clicking a text result shows its place on the page and leaves the selection alone.
class SearchPanel : public QWidget {
    Q_OBJECT

public:
    // Text hits end once the list holds more than this many hits, markup hits included.
    static constexpr int hitLimit = 80;

    explicit SearchPanel(DocumentSession* session, QWidget* parent = nullptr);

    // The hits for a query: every markup whose subject, comments and author, joined by single
    // blanks, contain the trimmed query (ignoring case, canonically equivalent texts alike), in
    // drawing order; then the page text occurrences in page order, until the list passes
    // hitLimit. None for a query of blanks.
    static QList<SearchHit> findHits(const QList<ostrel::Markup>& markups, const PdfDocument& document,
                                     const QString& query);

    // Searches for the field's text and shows the hits.
    void run();
    const QList<SearchHit>& hits() const;

    QLineEdit* queryField() const { return m_query; }
    QPushButton* searchButton() const { return m_searchButton; }
    QListView* resultList() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }

private:
    void updateControls();
    void activate(int row);

    QPointer<DocumentSession> m_session;
    QLineEdit* m_query = nullptr;
    QPushButton* m_searchButton = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_empty = nullptr;
    SearchHitModel* m_model = nullptr;
};

} // namespace kestrin
