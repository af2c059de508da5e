#include "panels/ThumbnailGridView.h"

#include "panels/ThumbnailGridModel.h"
#include "panels/ThumbnailItemDelegate.h"
#include "pdf/PdfPage.h"
#include "session/DocumentSession.h"
#include "thumbnails/PageThumbnailStore.h"
#include "view/PanelMetrics.h"
#include "widgets/SystemColors.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace kestrin {

namespace {

constexpr double kMinWidth = 48;
constexpr double kMaxWidth = 200;
constexpr double kGap = 8;
// With the items' own half gaps these make the 8-pixel margins around the grid.
constexpr int kMarginX = int(kGap) - ThumbnailItemDelegate::kInsetX;
constexpr int kMarginY = int(kGap) - ThumbnailItemDelegate::kInsetY;
constexpr int kOverlayBarWidth = 10;
constexpr int kKnobWidth = 6;
// Qt's raster engine hands a blend of more rows than about this to its thread pool and waits.
constexpr int kBandRows = 64;

// The scroller that floats over the items: only its knob shows, a translucent bar, painted as
// plain rectangles. The style's scroller is drawn with gradients and lines down its whole
// height, which the raster engine spreads over its thread pool while the main thread waits.
class OverlayScroller : public QScrollBar {
public:
    explicit OverlayScroller(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        if (slider.height() < 4) {
            return;
        }
        QPainter painter(this);
        const QColor knob = isSliderDown() ? QColor(0, 0, 0, 140) : QColor(0, 0, 0, 90);
        const int left = (width() - kKnobWidth) / 2;
        auto fill = [&](int x, int top, int w, int rows) {
            for (int y = top; y < top + rows; y += kBandRows) {
                painter.fillRect(QRect(x, y, w, std::min(kBandRows, top + rows - y)), knob);
            }
        };
        // Ends a pixel narrower: a rounded look from plain rectangles.
        fill(left + 1, slider.top(), kKnobWidth - 2, 1);
        fill(left, slider.top() + 1, kKnobWidth, slider.height() - 2);
        fill(left + 1, slider.bottom(), kKnobWidth - 2, 1);
    }
};

} // namespace

ThumbnailGridView::ThumbnailGridView(DocumentSession* session, QWidget* parent)
    : QListView(parent), m_session(session) {
    setObjectName(QStringLiteral("thumbnailGrid"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Making an item current must never scroll: only the session scrolls the grid.
    setAutoScroll(false);
    setFrameShape(QFrame::NoFrame);
    // The list wraps an item that reaches its last pixel column: two spare pixels on the right
    // let the items fill the width exactly, as the panel's column count counts them.
    setViewportMargins(kMarginX, kMarginY, kMarginX - 2, kMarginY);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, systemColor(SystemColor::controlBackground));
    colours.setColor(QPalette::Window, systemColor(SystemColor::controlBackground));
    setPalette(colours);
    setAutoFillBackground(true);

    // The scroller floats over the items instead of taking a column of its own, so the column
    // count is what the panel's width gives.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_overlayBar = new OverlayScroller(this);
    m_overlayBar->setObjectName(QStringLiteral("thumbnailScroller"));
    m_overlayBar->hide();
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &ThumbnailGridView::syncOverlayBar);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_overlayBar, &QScrollBar::setValue);
    connect(m_overlayBar, &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);

    m_model = new ThumbnailGridModel(this);
    setModel(m_model);
    setItemDelegate(new ThumbnailItemDelegate(this));

    if (m_session) {
        m_pageCount = m_session->pdfDocument().pageCount();
        m_currentPage = m_session->currentPageIndex();
        m_session->pageThumbnailStore().configure(m_session->pdfDocument());
    }
    loadPageInfo(m_pageCount);
    m_model->setPageCount(m_pageCount);
    setCurrentPage(m_currentPage);
}

ThumbnailGridView::~ThumbnailGridView() = default;

// What the session asks.

void ThumbnailGridView::reload(const QSet<int>& pages) {
    bool resized = false;
    for (int page : pages) {
        if (page < 0 || page >= m_pageCount) {
            continue;
        }
        m_requests.remove(page);
        std::optional<PageInfo>& cached = m_info[std::size_t(page)];
        const double aspect = cached ? cached->aspect : -1;
        cached.reset();
        resized = resized || info(page).aspect != aspect; // a turned page
        m_model->refresh(page, page);
    }
    if (resized) {
        relayout();
    }
}

void ThumbnailGridView::reloadAll() {
    const int count = m_session ? m_session->pdfDocument().pageCount() : m_pageCount;
    m_requests.clear();
    loadPageInfo(count);
    if (count != m_pageCount) {
        m_pageCount = count;
        m_model->setPageCount(count);
    } else {
        m_model->refresh(0, count - 1);
        relayout();
    }
    setCurrentPage(m_currentPage);
}

void ThumbnailGridView::setCurrentPage(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= m_pageCount) {
        return;
    }
    const int old = std::exchange(m_currentPage, pageIndex);
    repaintPage(pageIndex);
    if (old != pageIndex) {
        repaintPage(old);
    }
    m_selectingFromCode = true;
    selectionModel()->setCurrentIndex(m_model->index(pageIndex), QItemSelectionModel::ClearAndSelect);
    m_selectingFromCode = false;
}

void ThumbnailGridView::scrollToPageCentred(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= m_pageCount) {
        return;
    }
    executeDelayedItemsLayout();
    m_scrollToRestore.reset();
    const QRect item = visualRect(m_model->index(pageIndex));
    if (item.isEmpty()) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + item.center().y() - viewport()->height() / 2);
}

// The panel's update rule.

void ThumbnailGridView::applyPanelState(double preferredWidth, double panelWidth, int currentPage, int pageCount) {
    const double width = ostrel::PanelMetrics::clamp(preferredWidth, kMinWidth, kMaxWidth);
    const int columns = ostrel::PanelMetrics::thumbnailColumns(std::max(1.0, panelWidth - 16), width, kGap);
    if (std::abs(m_thumbWidth - width) > 0.5 || m_columns != columns) {
        m_thumbWidth = width;
        m_columns = columns;
        m_requests.clear();
        if (pageCount == m_pageCount) {
            m_model->refresh(0, m_pageCount - 1);
            relayout();
        } else {
            m_pageCount = std::max(0, pageCount);
            loadPageInfo(m_pageCount);
            m_model->setPageCount(m_pageCount);
        }
        setCurrentPage(currentPage);
    } else if (pageCount != m_pageCount) {
        m_pageCount = std::max(0, pageCount);
        m_requests.clear();
        loadPageInfo(m_pageCount);
        m_model->setPageCount(m_pageCount);
        setCurrentPage(currentPage);
    } else {
        setCurrentPage(currentPage);
    }
}

// Items.

ThumbnailGridView::PageInfo ThumbnailGridView::makeInfo(const std::optional<PdfPage>& page, int pageIndex) const {
    PageInfo made;
    if (page) {
        const QSizeF shown = page->size(); // rotation applied
        if (shown.width() > 1) {
            made.aspect = shown.height() / shown.width();
        }
    }
    if (m_session) {
        made.label = m_session->pdfDocument().pageLabel(pageIndex).value_or(QString()).trimmed();
    }
    if (made.label.isEmpty()) {
        made.label = QStringLiteral("Page %1").arg(pageIndex + 1);
    }
    return made;
}

const ThumbnailGridView::PageInfo& ThumbnailGridView::info(int pageIndex) const {
    std::optional<PageInfo>& cached = m_info[std::size_t(pageIndex)];
    if (!cached) {
        cached = makeInfo(m_session ? m_session->pdfDocument().page(pageIndex) : std::nullopt, pageIndex);
    }
    return *cached;
}

void ThumbnailGridView::loadPageInfo(int count) {
    m_info.assign(std::size_t(std::max(0, count)), std::nullopt);
    if (!m_session || count <= 0) {
        return;
    }
    // One walk of the page tree instead of one per page; the layout then never waits for the
    // document while its pages render.
    const std::vector<PdfPage> pages = m_session->pdfDocument().pages();
    for (int page = 0; page < count; ++page) {
        m_info[std::size_t(page)] =
            makeInfo(std::size_t(page) < pages.size() ? std::optional(pages[std::size_t(page)]) : std::nullopt, page);
    }
}

QSizeF ThumbnailGridView::imageSize(int pageIndex) const {
    const double aspect = pageIndex >= 0 && pageIndex < m_pageCount ? info(pageIndex).aspect : kDefaultAspect;
    return {m_thumbWidth, ostrel::PanelMetrics::thumbnailHeight(m_thumbWidth, aspect)};
}

QString ThumbnailGridView::pageLabel(int pageIndex) const {
    if (pageIndex < 0 || pageIndex >= m_pageCount) {
        return QStringLiteral("Page %1").arg(pageIndex + 1);
    }
    return info(pageIndex).label;
}

QRect ThumbnailGridView::frameRect(int pageIndex) const {
    if (pageIndex < 0 || pageIndex >= m_pageCount) {
        return {};
    }
    const_cast<ThumbnailGridView*>(this)->executeDelayedItemsLayout();
    const QRect cell = visualRect(m_model->index(pageIndex));
    if (cell.isEmpty()) {
        return {};
    }
    return ThumbnailItemDelegate::frameIn(cell, imageSize(pageIndex)).toAlignedRect();
}

std::optional<QImage> ThumbnailGridView::picture(int pageIndex) {
    if (!m_session || pageIndex < 0 || pageIndex >= m_pageCount) {
        return std::nullopt;
    }
    PageThumbnailStore& store = m_session->pageThumbnailStore();
    // Renders from now on come with a copy at the size the items paint.
    const double ratio = viewport()->devicePixelRatioF();
    store.setDisplayRatio(ratio);
    const QSizeF size = imageSize(pageIndex);
    const QString key = PageThumbnailStore::key(pageIndex, size);
    if (std::optional<QImage> shown = store.cachedShownImage(key);
        shown && shown->size() == PageThumbnailStore::shownSize(size, ratio)) {
        m_requests.remove(pageIndex);
        return shown;
    }
    if (std::optional<QImage> cached = store.cachedImage(key)) {
        m_requests.remove(pageIndex);
        return cached;
    }
    if (auto found = m_requests.constFind(pageIndex); found != m_requests.cend() && found->key == key) {
        return found->image; // still under way, or answered with what the store does not keep
    }
    const quint64 id = ++m_requestCounter;
    m_requests.insert(pageIndex, Request{key, id, false, std::nullopt});
    auto answeredAtOnce = std::make_shared<bool>(true);
    QPointer<ThumbnailGridView> self(this);
    store.image(pageIndex, size, [self, pageIndex, id, key, answeredAtOnce](const std::optional<QImage>& image) {
        if (!self) {
            return;
        }
        auto found = self->m_requests.find(pageIndex);
        if (found == self->m_requests.end() || found->id != id) {
            return; // the item wants another picture now
        }
        if (image && self->m_session && self->m_session->pageThumbnailStore().cachedImage(key)) {
            self->m_requests.erase(found); // painted from the store from now on
        } else {
            found->delivered = true;
            found->image = image;
        }
        if (!*answeredAtOnce) {
            self->repaintPage(pageIndex);
        }
    });
    *answeredAtOnce = false;
    if (auto found = m_requests.constFind(pageIndex); found != m_requests.cend()) {
        return found->image;
    }
    return store.cachedImage(key);
}

void ThumbnailGridView::repaintPage(int pageIndex) {
    if (pageIndex >= 0 && pageIndex < m_pageCount) {
        update(m_model->index(pageIndex));
    }
}

void ThumbnailGridView::relayout() {
    scheduleDelayedItemsLayout();
    viewport()->update();
}

// Clicks and keys.

void ThumbnailGridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    if (m_selectingFromCode || selected.indexes().isEmpty()) {
        return;
    }
    const int page = selected.indexes().first().row();
    if (m_session) {
        m_session->goToPageFromThumbnail(page);
    }
    setCurrentPage(page);
}

// The floating scroller, and the scroll position across panel switches.

void ThumbnailGridView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    const QRect area = viewport()->geometry();
    if (m_overlayBar) {
        m_overlayBar->setGeometry(width() - kOverlayBarWidth, area.top(), kOverlayBarWidth, area.height());
    }
}

void ThumbnailGridView::hideEvent(QHideEvent* event) {
    // A panel that takes the grid in lays it out anew, at first perhaps in too little room.
    m_scrollToRestore = verticalScrollBar()->value();
    QListView::hideEvent(event);
}

void ThumbnailGridView::updateGeometries() {
    QListView::updateGeometries();
    syncOverlayBar();
    if (m_scrollToRestore && isVisible()) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(std::min(*m_scrollToRestore, bar->maximum()));
        if (bar->maximum() >= *m_scrollToRestore) {
            m_scrollToRestore.reset();
        }
    }
}

void ThumbnailGridView::syncOverlayBar() {
    if (!m_overlayBar) {
        return; // while the list sets itself up
    }
    const QScrollBar* bar = verticalScrollBar();
    m_overlayBar->setRange(bar->minimum(), bar->maximum());
    m_overlayBar->setPageStep(bar->pageStep());
    m_overlayBar->setSingleStep(bar->singleStep());
    m_overlayBar->setValue(bar->value());
    m_overlayBar->setVisible(bar->maximum() > bar->minimum());
    m_overlayBar->raise();
}

} // namespace kestrin
