#include <gtest/gtest.h>

#include "pdf/PdfAnnotation.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfGraftMap.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTestFiles.h"

#include <QTemporaryDir>

using namespace kestrin;

TEST(PdfAppearanceStream, StreamsKeepTheirBytesThroughASave) {
    QTemporaryDir dir;
    PdfDocument doc = *PdfDocument::createBlank();
    const QByteArray repetitive = QByteArray("0 0 m 10 10 l S\n").repeated(200);
    const QByteArray tiny = "q Q";
    const PdfValue big = *doc.addStream({{"Subtype", PdfValue::name("Form")}}, repetitive);
    const PdfValue small = *doc.addStream({{"Filter", PdfValue::name("ASCIIHexDecode")}}, tiny);
    EXPECT_EQ(doc.resolve(big)->member("Filter")->toName(), QByteArray("FlateDecode"));  // deflated: smaller
    EXPECT_EQ(doc.resolve(small)->member("Filter"), nullptr);  // the bytes given are the data
    // Streams nothing refers to are left out of a saved file.
    doc.page(0)->createAnnotation("Square")->setValue("AP", PdfValue::dictionary({{"N", big}, {"D", small}}));

    ASSERT_TRUE(doc.save(dir.filePath(QStringLiteral("streams.pdf"))));
    PdfDocument reopened = *PdfDocument::open(dir.filePath(QStringLiteral("streams.pdf")));
    EXPECT_EQ(reopened.streamData(big), repetitive);
    EXPECT_EQ(reopened.streamData(small), tiny);
    QString reason;
    EXPECT_FALSE(reopened.streamData(PdfValue::reference(1), &reason));  // the catalog is no stream
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(reopened.streamData(PdfValue::integer(3)));
    EXPECT_FALSE(reopened.resolve(PdfValue::reference(100000)));
}

// An appearance drawn in a PDF of its own (as QPdfWriter would make it) becomes an
// annotation's normal appearance: its page content as a form, its resources grafted over.
TEST(PdfAppearanceStream, GraftedPageBecomesAnAnnotationAppearance) {
    std::optional<PdfDocument> drawing = PdfDocument::openData(pdftest::textPage("0 0 1 rg 0 0 100 50 re f"));
    ASSERT_TRUE(drawing);
    const PdfValue contents = *drawing->page(0)->value("Contents");
    const PdfValue resources = *drawing->page(0)->value("Resources");

    PdfDocument doc = *PdfDocument::createBlank();
    PdfGraftMap map(doc, *drawing);
    std::optional<PdfValue> grafted = map.graft(resources);
    ASSERT_TRUE(grafted);
    // The font dictionary was copied once, as a new object of the target.
    const PdfValue* font = grafted->member("Font")->member("F1");
    ASSERT_TRUE(font && font->toReference());
    EXPECT_EQ(doc.resolve(*font)->member("BaseFont")->toName(), QByteArray("Helvetica"));
    EXPECT_EQ(map.graft(*resources.member("Font"))->member("F1")->toReference(), font->toReference());

    const PdfValue form = *doc.addStream({{"Type", PdfValue::name("XObject")},
                                          {"Subtype", PdfValue::name("Form")},
                                          {"BBox", PdfValue::numbers({0, 0, 100, 50})},
                                          {"Resources", *grafted}},
                                         *drawing->streamData(contents));
    PdfPage page = *doc.page(0);
    PdfAnnotation annot = *page.createAnnotation("FreeText");
    annot.setValue("Rect", PdfValue::numbers({200, 300, 300, 350}));
    annot.setValue("AP", PdfValue::dictionary({{"N", form}}));
    const QImage image = page.render(1.0, page.pixelBounds(1.0));
    EXPECT_EQ(image.pixel(250, 792 - 325), qRgb(0, 0, 255));

    PdfGraftMap self(doc, doc);
    EXPECT_FALSE(self.graft(resources));
}
