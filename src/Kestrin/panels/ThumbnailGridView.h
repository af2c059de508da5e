#pragma once

#include "pdf/PdfPage.h"
#include "thumbnails/ThumbnailGrid.h"

#include <QHash>
#include <QImage>
#include <QListView>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QScrollBar;

namespace kestrin {

class DocumentSession;
class ThumbnailGridModel;

// The pages of one document as a wrapping grid of thumbnails with their labels, the current
// page highlighted. One per session, which owns it and drives it: it reloads the items of edited
// pages, moves the highlight and scrolls it (ThumbnailGrid). The thumbnails panel makes it the
// first time it shows the session and moves it into each new panel it builds.
//
// Items ask the session's thumbnail store for their picture only when they are painted; a
// picture the store holds shows at once, a late one for an item that now wants another picture
// is dropped. A click (or a key) on an item makes its page the current one; highlights set from
// code never navigate and never scroll. Main thread only.
class ThumbnailGridView : public QListView, public ThumbnailGrid {
    Q_OBJECT

public:
    static constexpr double kLabelBand = 28; // 4 of gap and a 24-pixel label
    static constexpr double kDefaultAspect = 1.294;

    explicit ThumbnailGridView(DocumentSession* session, QWidget* parent = nullptr);
    ~ThumbnailGridView() override;

    // ThumbnailGrid.
    int pageCount() const override { return m_pageCount; }
    void reload(const QSet<int>& pages) override;
    void reloadAll() override;
    void setCurrentPage(int pageIndex) override;
    void scrollToPageCentred(int pageIndex) override;
    QObject* gridObject() override { return this; }

    // The panel's update rule: the thumbnail width (clamped to 48 ... 200) and the panel's
    // column count are taken when the width moves by more than half a point or the column count
    // changes, and then every item is laid out and asked for again; likewise a new page count.
    // Otherwise only the highlight is checked.
    void applyPanelState(double preferredWidth, double panelWidth, int currentPage, int pageCount);

    double thumbWidth() const { return m_thumbWidth; }
    int columns() const { return m_columns; }
    int currentPage() const { return m_currentPage; }
    // The thumbnail of a page: thumbWidth() wide, as tall as the crop box as shown makes it.
    QSizeF imageSize(int pageIndex) const;
    // The page's own label trimmed, else "Page " and its number.
    QString pageLabel(int pageIndex) const;
    // The rectangle, in the viewport, of the page's picture frame; empty when not laid out.
    QRect frameRect(int pageIndex) const;

    // For the delegate: the picture to paint for the page now, asking the store when it has
    // none yet. The store's copy at the item's size in device pixels when it has one (painted
    // as it is), else its render (scaled to the frame).
    std::optional<QImage> picture(int pageIndex);

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void updateGeometries() override;

private:
    struct PageInfo {
        double aspect = kDefaultAspect;
        QString label;
    };
    // What an item was last asked or handed for its page.
    struct Request {
        QString key;
        quint64 id = 0;
        bool delivered = false;
        std::optional<QImage> image; // kept only when the store does not hold it
    };

    PageInfo makeInfo(const std::optional<PdfPage>& page, int pageIndex) const;
    const PageInfo& info(int pageIndex) const;
    // Forgets what it knew of the pages and reads the shape and label of `count` of them.
    void loadPageInfo(int count);
    void repaintPage(int pageIndex);
    void relayout();
    void syncOverlayBar();

    QPointer<DocumentSession> m_session;
    ThumbnailGridModel* m_model = nullptr;
    QScrollBar* m_overlayBar = nullptr;
    double m_thumbWidth = 72;
    int m_columns = 3;
    int m_currentPage = 0;
    int m_pageCount = 0;
    mutable std::vector<std::optional<PageInfo>> m_info;
    QHash<int, Request> m_requests;
    quint64 m_requestCounter = 0;
    bool m_selectingFromCode = false;
    std::optional<int> m_scrollToRestore;
};

} // namespace kestrin
