/*
 * Gathers hits by scanning the markups and then asking the PDF document for page text, and shows
 * them in a list, or a message in its place while there are none. The button and Return both lead
 * to run(), which replaces the model's hits and then calls updateControls(); typing calls
 * updateControls() alone. A click hands its row to activate(), which turns the stored hit into
 * calls on the session. Once the session is gone, run() and activate() do nothing.
 */
#include "panels/SearchPanel.h"

#include "panels/PanelRowDelegate.h"
#include "panels/SearchHitModel.h"
#include "pdf/PdfDocument.h"
#include "session/DocumentSession.h"
#include "widgets/PanelParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrin {

namespace {

// Only spaces and tabs count as blank for the button; a line break enables it.
bool blankForButton(const QString& query) {
    // True for an empty query too, so the button starts disabled. Return is not held back by this:
    // such a query still runs, and findHits() answers it with an empty list.
    return std::all_of(query.cbegin(), query.cend(),
                       [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

} // namespace

QList<SearchHit> SearchPanel::findHits(const QList<ostrel::Markup>& markups, const PdfDocument& document,
                                       const QString& query) {
    const QString needle = query.trimmed();
    QList<SearchHit> hits;
    if (needle.isEmpty()) {
        return hits;
    }
    // Both sides are composed, so an "é" typed as one character matches an "e" followed by a
    // combining accent. The page search below gets the needle as typed.
    const QString nfcNeedle = needle.normalized(QString::NormalizationForm_C);
    const QChar blank(u' ');
    for (const ostrel::Markup& m : markups) {
        // Joining the fields lets a needle span two of them: subject "Door" with comments "frame"
        // matches "door frame".
        const QString text = (m.subject + blank + m.comments + blank + m.author).normalized(QString::NormalizationForm_C);
        if (text.contains(nfcNeedle, Qt::CaseInsensitive)) {
            hits.append(SearchHit{QUuid::createUuid(), m.subject, m.pageIndex, m.bounds(), m.id});
        }
    }
    // Asking for no more text hits than the list takes ends the search of a long document early;
    // at least one is added after the markups whatever their number.
    const int textHits = int(std::max<qsizetype>(1, hitLimit + 1 - hits.size()));
    // With 30 markup hits this asks for 51 text hits, for 81 in all; with 100 it asks for 1.
    for (const PdfTextHit& found : document.search(needle, textHits)) {
        std::optional<ostrel::Rect2> rect;
        // A hit without rectangles keeps an empty rect, and activate() then goes to its page only.
        if (!found.rects.empty()) {
            const QRectF b = found.bounds();
            rect = ostrel::Rect2{b.x(), b.y(), b.width(), b.height()};
        }
        hits.append(SearchHit{QUuid::createUuid(), found.text.isEmpty() ? needle : found.text, found.pageIndex,
                              rect, std::nullopt});
        // Tested after the append, so a list already past the limit from markups alone still gains
        // one text hit.
        if (hits.size() > hitLimit) {
            break;
        }
    }
    return hits;
}

SearchPanel::SearchPanel(DocumentSession* session, QWidget* parent) : QWidget(parent), m_session(session) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);
    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("searchQuery"));
    m_query->setPlaceholderText(QStringLiteral("Search"));
    connect(m_query, &QLineEdit::textChanged, this, &SearchPanel::updateControls);
    connect(m_query, &QLineEdit::returnPressed, this, &SearchPanel::run);
    row->addWidget(m_query, 1);
    m_searchButton = new QPushButton(QStringLiteral("Search"), this);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    // In a dialog, an auto-default button can be pressed by Return, which the field already turns
    // into a search.
    m_searchButton->setAutoDefault(false);
    connect(m_searchButton, &QPushButton::clicked, this, &SearchPanel::run);
    row->addWidget(m_searchButton);
    column->addLayout(row);
    column->addWidget(PanelParts::divider(this));

    m_model = new SearchHitModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("searchResults"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new PanelRowDelegate(SearchHitModel::captionRole, {}, m_list));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSpacing(0);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { activate(index.row()); });
    column->addWidget(m_list, 1);

    m_empty = PanelParts::emptyStateLabel(QString(), this);
    m_empty->setObjectName(QStringLiteral("searchEmpty"));
    m_empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The list and this label have the same stretch, and updateControls() shows just one of them,
    // so whichever is visible fills the space.
    column->addWidget(m_empty, 1);

    updateControls();
}

const QList<SearchHit>& SearchPanel::hits() const {
    return m_model->hits();
}

void SearchPanel::run() {
    if (!m_session) {
        return;
    }
    m_model->setHits(findHits(m_session->state().markups, m_session->pdfDocument(), m_query->text()));
    // Must follow setHits(): which of list and message shows is read from the model.
    updateControls();
}

void SearchPanel::updateControls() {
    const QString query = m_query->text();
    m_searchButton->setEnabled(!blankForButton(query));
    const bool none = m_model->hits().isEmpty();
    m_list->setVisible(!none);
    m_empty->setVisible(none);
    m_empty->setText(query.isEmpty() ? QStringLiteral("Search text and markups.") : QStringLiteral("No matches."));
}

void SearchPanel::activate(int row) {
    if (!m_session || row < 0 || row >= m_model->hits().size()) {
        return;
    }
    // A copy, so it stays valid even if the model's list is replaced during the calls below.
    const SearchHit hit = m_model->hits()[row];
    if (hit.markupID) {
        // Where the markup is now, not where it was found: it may have moved since.
        m_session->setSelection({*hit.markupID});
        m_session->reveal(*hit.markupID);
    } else if (hit.rect) {
        const ostrel::Rect2& r = *hit.rect;
        // Leaves 12 points around the text on each side: x 100 and width 50 become x 88 and width
        // 74.
        m_session->request(ostrel::ViewCommand::Reveal{hit.page, {r.x - 12, r.y - 12, r.width + 24, r.height + 24}});
    } else {
        m_session->request(ostrel::ViewCommand::GoToPage{hit.page});
    }
}

} // namespace kestrin
