#include <gtest/gtest.h>

#include "pdf/detail/PdfObjects.h"

#include <vector>

using namespace kestrin;
using namespace kestrin::pdfdetail;

namespace {

// A file with a page whose annotation's appearance is stream 5, a stream 6 and a dictionary 7,
// each at its own place in the file, with an exact cross-reference table.
QByteArray fileWithAppearance() {
    const std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Square /Rect [10 10 90 60] /AP << /N 5 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 80 50] /Length 8 >>\nstream\n0 0 m S\n\nendstream",
        "<< /Length 3 >>\nstream\nabc\nendstream",
        "<< /Kind /Plain >>",
    };
    QByteArray file = "%PDF-1.7\n";
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += QByteArray::number(qsizetype(i) + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = file.size();
    file += "xref\n0 " + QByteArray::number(qsizetype(objects.size()) + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) {
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    file += "trailer\n<< /Size " + QByteArray::number(qsizetype(objects.size()) + 1) +
            " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return file;
}

} // namespace

// Reading a reference that leads to a stream parses the stream to learn its kind: one nobody had
// parsed is let go again, so that an import reading the appearance of every annotation does not
// keep them all; one parsed before, and above all one edited since, stays as it is.
TEST(PdfObjects, AStreamReadOnlyForItsKindIsNotKeptParsed) {
    fz_context* ctx = threadContext();
    ASSERT_TRUE(ctx);
    const QByteArray bytes = fileWithAppearance();
    const struct {
        const char* what;
        int number;
        bool parseFirst;
        bool editFirst;
        bool parsedAfter;
    } cases[] = {
        {"an appearance stream nobody parsed", 5, false, false, false},
        {"another stream nobody parsed", 6, false, false, false},
        {"a stream parsed before", 6, true, false, true},
        {"a stream edited before", 5, true, true, true},
        {"a dictionary, which the read follows", 7, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pdf_document* doc = nullptr;
        fz_buffer* buffer = nullptr;
        fz_stream* stream = nullptr;
        ASSERT_TRUE(guarded(ctx, [&] {
            buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                    size_t(bytes.size()));
            stream = fz_open_buffer(ctx, buffer);
            doc = pdf_open_document_with_stream(ctx, stream);
        }));
        ASSERT_FALSE(PdfObjects::isParsed(ctx, doc, c.number));
        if (c.parseFirst) {
            ASSERT_TRUE(guarded(ctx, [&] {
                pdf_obj* obj = pdf_load_object(ctx, doc, c.number);
                if (c.editFirst) {
                    pdf_dict_put_bool(ctx, obj, PDF_NAME(Open), 1);
                }
                pdf_drop_obj(ctx, obj);
            }));
        }
        pdf_obj* reference = nullptr;
        ASSERT_TRUE(guarded(ctx, [&] { reference = pdf_new_indirect(ctx, doc, c.number, 0); }));
        const PdfValue value = PdfObjects::read(ctx, reference, false);
        pdf_drop_obj(ctx, reference);
        EXPECT_EQ(value.toReference(), std::optional<int>(c.number));
        EXPECT_EQ(PdfObjects::isParsed(ctx, doc, c.number), c.parsedAfter);
        // Parsed again from the file, or kept with its edit.
        bool edited = false;
        double boxWidth = -1;
        ASSERT_TRUE(guarded(ctx, [&] {
            pdf_obj* obj = pdf_load_object(ctx, doc, c.number);
            edited = pdf_dict_get_bool(ctx, obj, PDF_NAME(Open));
            boxWidth = pdf_array_get_real(ctx, pdf_dict_get(ctx, obj, PDF_NAME(BBox)), 2);
            pdf_drop_obj(ctx, obj);
        }));
        EXPECT_EQ(edited, c.editFirst);
        if (c.number == 5) {
            EXPECT_EQ(boxWidth, 80);
        }
        pdf_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
        fz_drop_buffer(ctx, buffer);
    }
}
