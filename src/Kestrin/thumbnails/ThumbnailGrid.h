#pragma once

#include <QSet>

class QObject;

namespace kestrin {

// The thumbnail grid of one document session, as the session drives it: it reloads the items of
// edited pages, moves the current-page highlight and scrolls.
//
// Made by the thumbnail panel the first time it shows the session's tab and then owned by the
// session, which keeps it across panel remounts. The session holds it through a QPointer to
// gridObject() and checks it at every use. Main thread only.
class ThumbnailGrid {
public:
    // The number of items.
    virtual int pageCount() const = 0;
    // Reloads the items of the listed pages that lie within 0 .. pageCount() - 1; with none
    // left, nothing.
    virtual void reload(const QSet<int>& pages) = 0;
    // Takes the page count of the session's document again (keeps it when the session is gone),
    // reloads every item and marks the current page again.
    virtual void reloadAll() = 0;
    // Makes the page the current one and moves the highlight; a page outside 0 .. pageCount() - 1
    // is ignored. Never scrolls.
    virtual void setCurrentPage(int pageIndex) = 0;
    // Scrolls so that the page's item is centred vertically.
    virtual void scrollToPageCentred(int pageIndex) = 0;
    // The QObject that carries the grid's lifetime (the widget), for QPointer.
    virtual QObject* gridObject() = 0;

protected:
    ~ThumbnailGrid() = default;
};

} // namespace kestrin
