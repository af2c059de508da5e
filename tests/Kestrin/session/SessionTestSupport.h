#pragma once

// Documents, markups and fakes shared by the session tests.

#include "markup/MarkupSamples.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfTestFiles.h"
#include "session/DocumentSession.h"
#include "session/PdfViewPort.h"
#include "thumbnails/ThumbnailGrid.h"

#include <QObject>

#include <memory>
#include <stdexcept>
#include <vector>

namespace kestrin {

// Reaches what the gestures of later steps write: the live preview copies.
struct DocumentSessionProbe {
    static void setPreviews(DocumentSession& session, QHash<QUuid, ostrel::Markup> previews) {
        session.setPreviewOverrides(std::move(previews));
    }
    // The measurement of a gesture in progress, as the views see it.
    static void setLiveReadout(DocumentSession& session, const QString& text) { session.setLiveReadout(text); }
};

namespace testing {

// `pages` letter-size pages (objects 3, 4, ...); `annots[p]` is page p's /Annots text and `extra`
// holds more objects after the pages, numbered from 3 + pages.
inline QByteArray pagesWithAnnotations(int pages, const std::vector<QByteArray>& annots = {},
                                       const std::vector<QByteArray>& extra = {}) {
    QByteArray kids;
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", {}};
    for (int p = 0; p < pages; ++p) {
        kids += QByteArray::number(3 + p) + " 0 R ";
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]";
        if (std::size_t(p) < annots.size() && !annots[std::size_t(p)].isEmpty()) {
            page += " /Annots " + annots[std::size_t(p)];
        }
        objects.push_back(page + " >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    objects.insert(objects.end(), extra.begin(), extra.end());
    return pdftest::buildPdf(objects);
}

inline PdfDocument openData(const QByteArray& data) {
    std::optional<PdfDocument> doc = PdfDocument::openData(data);
    if (!doc) {
        throw std::runtime_error("test document does not open");
    }
    return *doc;
}

inline std::unique_ptr<DocumentSession> sessionOf(const QByteArray& data) {
    return std::make_unique<DocumentSession>(openData(data), std::nullopt, QStringLiteral("Test"));
}

inline ostrel::Markup markupOn(ostrel::MarkupKind kind, int page, int serial = 0) {
    ostrel::Markup m = ostrel::samples::sampleMarkup(kind, page);
    m.id = QUuid::createUuidV5(QUuid(), QStringLiteral("markup %1").arg(serial));
    return m;
}

inline ostrel::PageScale quarterInch() {
    ostrel::PageScale s;
    s.pointsPerUnit = 18;
    s.unit = ostrel::LinearUnit::foot;
    s.display = ostrel::DisplayStyle::automatic(ostrel::LinearUnit::foot, true);
    s.label = QStringLiteral("1/4\" = 1'-0\"");
    s.source = ostrel::ScaleSource::preset;
    return s;
}

inline ostrel::PageScale metric100() {
    ostrel::PageScale s;
    s.pointsPerUnit = 72 / 25.4 / 100;
    s.unit = ostrel::LinearUnit::millimeter;
    s.label = QStringLiteral("1:100");
    s.source = ostrel::ScaleSource::preset;
    return s;
}

// A thumbnail grid that records what the session asks of it.
class FakeGrid : public QObject, public ThumbnailGrid {
public:
    explicit FakeGrid(int count) : m_count(count) {}
    int pageCount() const override { return m_count; }
    void reload(const QSet<int>& pages) override { reloads.push_back(pages); }
    void reloadAll() override { ++fullReloads; }
    void setCurrentPage(int pageIndex) override { currentPages.push_back(pageIndex); }
    void scrollToPageCentred(int pageIndex) override { scrolls.push_back(pageIndex); }
    QObject* gridObject() override { return this; }

    std::vector<QSet<int>> reloads;
    int fullReloads = 0;
    std::vector<int> currentPages;
    std::vector<int> scrolls;

private:
    int m_count;
};

// A view that counts redraws.
class FakeView : public QObject, public PdfViewPort {
public:
    void requestRedraw() override { ++redraws; }
    void relayoutDocument() override { ++relayouts; }
    void goToPageNow(int pageIndex) override { pagesShown.push_back(pageIndex); }
    std::optional<int> currentPageIndex() const override { return 0; }
    double scaleFactor() const override { return 1; }
    bool autoScales() const override { return true; }
    QObject* viewObject() override { return this; }

    int redraws = 0;
    int relayouts = 0;
    std::vector<int> pagesShown;
};

// Another program's Square (object 4) on one letter page: its keys ask for a thin red border
// around (200, 300, 400, 500), its own appearance (object 5) is a blue block inset by 20, so
// what shows tells who drew it. `annotation` replaces the dictionary of object 4.
inline constexpr char kAppearanceSquare[] =
    "<< /Type /Annot /Subtype /Square /Rect [200 300 400 500] /C [1 0 0] /Border [0 0 1] /T (Other) "
    "/Contents (Kept as drawn) /AP << /N 5 0 R >> >>";
inline QByteArray appearanceSquarePdf(const QByteArray& annotation = kAppearanceSquare) {
    return pagesWithAnnotations(1, {"[4 0 R]"},
                                {annotation, pdftest::stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]",
                                                             "0 0 1 rg 20 20 160 160 re f")});
}

} // namespace testing
} // namespace kestrin
