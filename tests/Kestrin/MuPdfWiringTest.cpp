/*
 * Opens one PDF through MuPDF's C interface and counts its pages.
 */
#include <gtest/gtest.h>

extern "C" {
#include <mupdf/fitz.h>
}

#include "TestData.h"

// Proves MuPDF and its static dependencies link and read a real file.
TEST(MuPdfWiring, ReadsThePageCountOfTheFloorPlan) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    ASSERT_NE(ctx, nullptr);
    fz_register_document_handlers(ctx);
    const QByteArray path = testDataPath("floor-plan-a3.pdf").toUtf8();
    int pages = -1;
    fz_document* doc = nullptr;
    // MuPDF leaves fz_try by longjmp, so without fz_var the pointer assigned inside could be stale
    // when the always block drops it.
    fz_var(doc);
    fz_try(ctx) {
        doc = fz_open_document(ctx, path.constData());
        pages = fz_count_pages(ctx, doc);
    }
    fz_always(ctx) {
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        pages = -1;
    }
    fz_drop_context(ctx);
    EXPECT_EQ(pages, 4);
}
