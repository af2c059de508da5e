#pragma once

#include <optional>

class QObject;

namespace kestrin {

// The canvas as the document session and the workspace see it: the few things they ask of the
// view that shows a session's document. Every other view change travels as a queued ViewCommand.
//
// The session holds its view weakly: the canvas may go away at any time (tab switched, window
// closed), so holders keep a QPointer to viewObject() and check it at every use. Main thread only.
class PdfViewPort {
public:
    // Draw again (after pointer events, a cancelled gesture and every annotation sync).
    virtual void requestRedraw() = 0;
    // Lay the pages out again (after a page rotation).
    virtual void relayoutDocument() = 0;
    // Show the page at once (a thumbnail click); an index outside the document does nothing.
    virtual void goToPageNow(int pageIndex) = 0;
    // The 0-based page shown; absent when the view shows no page of this document.
    virtual std::optional<int> currentPageIndex() const = 0;
    // Zoom factor, 1 = 100 %.
    virtual double scaleFactor() const = 0;
    // Whether the zoom follows the view's size.
    virtual bool autoScales() const = 0;
    // The QObject that carries the view's lifetime, for QPointer.
    virtual QObject* viewObject() = 0;

protected:
    ~PdfViewPort() = default;
};

} // namespace kestrin
