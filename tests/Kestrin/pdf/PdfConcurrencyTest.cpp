/*
 * Checks that pages can be rendered on several threads while another thread edits annotations of
 * the same document. Both tests hand a document to one routine, which adds annotations and renders
 * reference images on its own thread, starts the workers, edits until the last of them is done and
 * joins them before it reads the count of wrong images. The workers read the page list, the skip
 * set and the reference images without a lock, so these must be complete before the first thread
 * starts.
 */
#include <gtest/gtest.h>

#include "TestData.h"
#include "pdf/PdfAnnotation.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTestFiles.h"

#include <atomic>
#include <thread>

using namespace kestrin;

namespace {

struct Workload {
    int threads;
    int rendersPerThread;
    double scale;
};

// Renders every page on several threads while this thread edits the annotations: ours (the
// skipped ones) are moved, recoloured, taken off and put back, and a drawn one gets invisible
// edits that throw its pages' display lists away. Every image must equal the one rendered
// beforehand on this thread alone.
void renderWhileEditing(PdfDocument doc, const Workload& w) {
    const int pages = doc.pageCount();
    std::vector<PdfPage> pageList;
    std::vector<PdfAnnotation> ours;
    QSet<int> skipped;
    std::optional<PdfAnnotation> drawn;
    for (int i = 0; i < pages; ++i) {
        pageList.push_back(*doc.page(i));
        // Three squares a page, added in page order, so ours[n] lies on pageList[n / 3]; the edit
        // loop relies on that.
        for (int k = 0; k < 3; ++k) {
            PdfAnnotation a = *pageList.back().createAnnotation("Square");
            a.setValue("Rect", PdfValue::numbers({10.0 * k, 10, 10.0 * k + 50, 60}));
            skipped.insert(a.objectNumber());
            ours.push_back(a);
        }
    }
    // This one is left out of the skip set, so it is part of every image of the first page.
    drawn = pageList[0].createAnnotation("Square");
    const std::optional<PdfValue> form = doc.addStream(
        {{"Subtype", PdfValue::name("Form")}, {"BBox", PdfValue::numbers({0, 0, 10, 10})}}, "0 1 0 rg 0 0 10 10 re f");
    drawn->setValue("Rect", PdfValue::numbers({20, 20, 120, 120}));
    drawn->setValue("AP", PdfValue::dictionary({{"N", *form}}));

    std::vector<QImage> expected;
    for (const PdfPage& page : pageList) {
        expected.push_back(page.render(w.scale, page.pixelBounds(w.scale), skipped));
        // A failed assertion returns from this function at once, which needs no join here because
        // no worker is running yet.
        ASSERT_FALSE(expected.back().isNull());
    }

    std::atomic<int> wrong{0};
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < w.threads; ++t) {
        workers.emplace_back([&, t] {
            for (int r = 0; r < w.rendersPerThread; ++r) {
                // Neighbouring threads start on different pages and move on with each render: with
                // 2 pages, thread 1 draws pages 1, 0, 1, 0.
                const std::size_t index = static_cast<std::size_t>((t + r) % pages);
                const PdfPage& page = pageList[index];
                if (page.render(w.scale, page.pixelBounds(w.scale), skipped) != expected[index]) {
                    ++wrong;
                }
            }
            ++done;
        });
    }
    // The edits go on until every worker has counted itself done, so no render runs after the
    // editing has stopped for good.
    for (int step = 0; done.load() < w.threads; ++step) {
        PdfAnnotation& a = ours[static_cast<std::size_t>(step) % ours.size()];
        // The remainder is taken before the division: with 6 squares, step 10 gives square 4 and
        // page 4 / 3 = 1.
        PdfPage& page = pageList[static_cast<std::size_t>(step) % ours.size() / 3];
        a.setValue("Rect", PdfValue::numbers({step % 100 + 0.5, 10, step % 100 + 90.5, 80}));
        a.setValue("C", PdfValue::numbers({step % 2 * 1.0, 0, 1}));
        a.setValue("Contents", PdfValue::text(QStringLiteral("edit %1").arg(step)));
        if (step % 5 == 0) {
            // Both calls run in the same step, so the square is back on its own page before its
            // next edit.
            page.removeAnnotation(a);
            page.addAnnotation(a);
        }
        if (step % 7 == 0) {
            // /NM is only the annotation's name, so the expected images stay valid.
            drawn->setValue("NM", PdfValue::text(QStringLiteral("n%1").arg(step)));
        }
        a.value("Rect");
        page.annotations();
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace

// Small enough to run under helgrind (see tests/CMakeLists.txt).
TEST(PdfConcurrency, SmallPagesRenderWhileEditing) {
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"};
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
                            "/Resources << /Font << /F1 6 0 R >> >> >>";
    objects.push_back(page);
    objects.push_back(page);
    objects.push_back(pdftest::stream("", "0.2 0.4 0.8 rg 10 10 180 60 re f BT /F1 18 Tf 20 120 Td (Threads) Tj ET"));
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::optional<PdfDocument> doc = PdfDocument::openData(pdftest::buildPdf(objects));
    ASSERT_TRUE(doc);
    renderWhileEditing(*doc, Workload{3, 4, 0.5});
}

TEST(PdfConcurrency, FloorPlanPagesRenderWhileEditing) {
    std::optional<PdfDocument> doc = PdfDocument::open(testDataPath("floor-plan-a3.pdf"));
    ASSERT_TRUE(doc);
    renderWhileEditing(*doc, Workload{8, 24, 0.2});
}
