#pragma once

#include "canvas/PageMarkupIndex.h"
#include "canvas/PdfTileCache.h"
#include "markup/Markup.h"
#include "measure/PageScale.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfTextLayout.h"
#include "pdf/PdfTextRange.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrin {

// The pages of one PDF document on a scroll area, laid out vertically: the current page
// alone, all pages one under the other, or pairs side by side. Each page shows its crop box
// as it is turned, with a small gap around it, centred when narrower than the view.
//
// Only what is visible is rendered, in tiles, on worker threads (PdfPage::render, abortable);
// the main thread never waits for MuPDF. Until a tile arrives the view paints the page at
// another scale, or white. Tiles are kept per document (PdfTileCache), not per view.
// The application's own markups are not drawn by MuPDF: their annotations are skipped, and
// the markups given to the view (value copies) are drawn into the tiles they meet with
// MarkupDrawing, also on workers; a change composes again only the tiles where the changed
// markups were and are.
//
// Coordinates: view points are the viewport's; page points are the page's user space (PDF,
// y up, rotation not applied). The scale is view points per page point.
class PdfView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class DisplayMode { single, continuous, twoUp };

    // Gap around and between pages, in view points.
    static constexpr int kPageGap = 8;

    explicit PdfView(QWidget* parent = nullptr);
    ~PdfView() override;

    // Shows the document from its first page (or nothing). Keeps the scale settings.
    void setDocument(const std::optional<PdfDocument>& document);
    const std::optional<PdfDocument>& document() const { return m_document; }
    int pageCount() const { return static_cast<int>(m_pages.size()); }

    DisplayMode displayMode() const { return m_mode; }
    // Lays the pages out again in the new mode, keeping the current page.
    void setDisplayMode(DisplayMode mode);
    // Reads the page sizes and turns again (after a page's rotation changed), keeping the
    // current page; the turned pages' tiles are retired.
    void relayout();

    double scaleFactor() const { return m_scale; }
    // Clamped to the limits: max with the lower, then min with the upper. Keeps the page point
    // at the viewport centre. Never changes autoScales.
    void setScaleFactor(double scale);
    double minScaleFactor() const { return m_minScale; }
    double maxScaleFactor() const { return m_maxScale; }
    void setScaleLimits(double minimum, double maximum);
    bool autoScales() const { return m_autoScales; }
    // On: fits now and at every resize.
    void setAutoScales(bool on);
    // The scale at which the whole current page (or its pair) fits the viewport.
    double scaleFactorForSizeToFit() const;

    // The page nearest the viewport centre (the shown page in single mode); -1 without pages.
    int currentPage() const { return m_current; }
    // Puts the page's top at the viewport top (clamped to the scroll range). Nothing for a
    // page the document lacks.
    void goToPage(int index);
    // Centres the page point in the viewport, clamped to the scroll range.
    void goToPoint(int index, const QPointF& pagePoint);

    // The page under a view point; with `nearest`, a point beside or between pages counts for
    // the nearest page. -1 when none.
    int pageAt(const QPointF& viewPoint, bool nearest) const;
    // Page space to view space for a laid-out page (identity for others).
    QTransform pageToView(int page) const;
    QPointF convertToView(const QPointF& pagePoint, int page) const;
    // View space to page space; points outside the page are allowed.
    QPointF convertToPage(const QPointF& viewPoint, int page) const;
    // The page's rectangle in view space; empty when the page is not laid out.
    QRectF pageRect(int page) const;
    // The crop box as shown (rotation applied), in points.
    QSizeF pageSize(int page) const;
    // The crop box in the page's user space (minimum corner first); empty for no such page.
    QRectF pageBox(int page) const;

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);

    // Annotations MuPDF leaves out: the application's own, which are drawn from the markups.
    void setSkippedAnnotations(const QSet<int>& objectNumbers);
    // The markups to draw over the pages, in drawing order, with the scales of their pages.
    // The list is kept as given (shared, never changed here) and read by the render workers.
    void setMarkups(const QList<ostrel::Markup>& markups, const QMap<int, ostrel::PageScale>& scales);
    // Repaints, and checks in the background whether the annotations MuPDF draws changed.
    void refresh();

    // Text selection: a left drag on a page selects the characters between the press and the
    // pointer in reading order (PdfPage::textBetween), shown highlighted; Copy puts them on the
    // clipboard; a press starts again. The page of the selection; -1 when there is none.
    int textSelectionPage() const { return m_textPage; }
    const PdfTextRange& selectedText() const { return m_selectedText; }
    void clearTextSelection();

    // True when the last paint showed every visible tile at the current scale, markups
    // included; frameComplete() is emitted by such a paint.
    bool lastFrameComplete() const { return m_frameComplete; }

    // Starts the render threads, which warm their fonts once: the application calls this as its
    // window shows, so the first document's tiles find them ready.
    static void startRenderThreads();

    // Test hooks: runs on the worker before each page render; waits until no render runs.
    void setRenderHookForTesting(std::function<void()> hook) { m_renderHook = std::move(hook); }
    static bool waitForRendersForTesting(int milliseconds);

signals:
    void pageChanged(int index);
    void scaleChanged(double scale);
    void frameComplete();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent* event) override;
    // The text selection (see above).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Drawn over the pages in view coordinates, after them (overlays of subclasses).
    virtual void paintOverPages(QPainter& painter);

private:
    struct Anchor {
        int page = -1;
        QPointF point;  // page space
    };
    struct PendingJob;
    // Markups for a worker to draw: shown[drawn[0]], shown[drawn[1]], ... A copy of the view's
    // list shares its markups; neither the view nor the session changes them in place.
    struct Markups {
        quint64 stamp = 0;  // of the revisions drawn; 0 when none
        QList<ostrel::Markup> shown;
        std::vector<int> drawn;
    };
    struct WantedTile {
        PdfTileCache::Key key;
        QRect pixels;
        Markups markups;
    };

    void selectTextTo(const QPointF& viewPoint);
    void paintTextSelection(QPainter& painter) const;

    void loadGeometry();
    void layoutPages();
    void layoutAgainKeepingPage();
    QPointF documentOffset() const;
    void updateScrollBars();
    Anchor centreAnchor() const;
    void scrollToAnchor(const Anchor& anchor);
    void applyScale(double scale, const Anchor& anchor);
    void fitNow();
    void updateCurrentPage();
    void setCurrent(int page);
    void afterChange();
    void reportScale();
    std::vector<int> fitPages() const;
    double deviceScale() const;

    void indexMarkups();
    Markups markupsMeeting(const PdfTileCache::Key& key, const QRect& pixels, bool copy);
    // Renders the tiles' bases and, with markups, composes them as well: adjacent tiles of a
    // row in one render (requestRun).
    void requestBases(std::vector<WantedTile> tiles);
    void requestRun(std::vector<WantedTile> tiles);
    void requestCompose(const PdfTileCache::Key& key, const QRect& pixels, const QImage& base, Markups markups);
    // The part of a tile's stale base (see PdfTileCache::partToRedraw) to draw again; none when
    // the whole tile is to be drawn again.
    std::optional<QRect> patchOf(const PdfTileCache::Tile* tile, const PdfTileCache::Key& key,
                                 const QRect& pixels) const;
    // Draws `part` of the tile again over a copy of the stale base, then its markups.
    void requestPatch(WantedTile tile, const PdfTileCache::Tile& stale, const QRect& part);
    void cancelUnneeded(const QSet<PdfTileCache::Key>& base, const QSet<PdfTileCache::Key>& composed);
    void cancelAll();
    void requestSignatureCheck();
    void jobEnded(const PdfTileCache::Key& key, const std::shared_ptr<PendingJob>& job, bool compose);

    std::optional<PdfDocument> m_document;
    std::shared_ptr<PdfTileCache> m_cache;
    std::vector<PdfTileCache::PageGeometry> m_pages;
    std::vector<QRectF> m_slots;  // per page, document coordinates; empty when not shown
    QSizeF m_documentSize;
    DisplayMode m_mode = DisplayMode::continuous;
    double m_scale = 1.0;
    double m_minScale = 0.1;
    double m_maxScale = 8.0;
    bool m_autoScales = false;
    int m_current = -1;
    int m_batch = 0;  // inside an operation: scroll reports wait for its end
    double m_lastReportedScale = 1.0;
    QColor m_background = QColor(128, 128, 128);

    QSet<int> m_skipped;
    QList<ostrel::Markup> m_shown;
    std::vector<PageMarkupIndex> m_markups;  // per page, of m_shown
    std::vector<int> m_meeting;  // scratch of markupsMeeting
    QMap<int, ostrel::PageScale> m_scales;

    QHash<PdfTileCache::Key, std::shared_ptr<PendingJob>> m_baseJobs;
    QHash<PdfTileCache::Key, std::shared_ptr<PendingJob>> m_composeJobs;
    bool m_checkRunning = false;
    bool m_checkAgain = false;
    bool m_frameComplete = false;
    std::function<void()> m_renderHook;

    int m_textPage = -1;
    QPointF m_textAnchor;  // page space of m_textPage
    bool m_selectingText = false;
    PdfTextRange m_selectedText;
    std::optional<PdfTextLayout> m_textLayout;  // m_textPage's text, read at the first drag step
};

} // namespace kestrin
