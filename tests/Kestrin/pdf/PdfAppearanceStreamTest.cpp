/*
 * Tests that streams added to a PDF document survive saving and reopening with their bytes intact,
 * and that page content drawn in one document can serve as an annotation appearance in another.
 * Saving drops unreferenced objects, so the round trips first hang their streams from an
 * annotation's /AP, then read them back through the references addStream gave, which relies on
 * object numbers surviving the save. For encrypted output the raw file bytes are scanned as well,
 * without going through the PDF reader.
 */
#include <gtest/gtest.h>

#include "pdf/PdfAnnotation.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfEncryptedFiles.h"
#include "pdf/PdfGraftMap.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTestFiles.h"

#include <QStringList>
#include <QTemporaryDir>

#include <cctype>

using namespace kestrin;

TEST(PdfAppearanceStream, StreamsKeepTheirBytesThroughASave) {
    QTemporaryDir dir;
    PdfDocument doc = *PdfDocument::createBlank();
    const QByteArray repetitive = QByteArray("0 0 m 10 10 l S\n").repeated(200);
    const QByteArray tiny = "q Q";
    // Sixteen bytes repeated 200 times make 3200, which deflate shrinks well, while three bytes
    // have nothing to gain. The /Filter passed with tiny does not describe its bytes, so keeping
    // it would make a reader decode plain text as hex.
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
    // The target comes first and the source second. References inside resources are object numbers
    // of drawing and mean nothing in doc until grafted.
    PdfGraftMap map(doc, *drawing);
    std::optional<PdfValue> grafted = map.graft(resources);
    ASSERT_TRUE(grafted);
    // The font dictionary was copied once, as a new object of the target.
    const PdfValue* font = grafted->member("Font")->member("F1");
    ASSERT_TRUE(font && font->toReference());
    EXPECT_EQ(doc.resolve(*font)->member("BaseFont")->toName(), QByteArray("Helvetica"));
    // Grafting the font dictionary again through the same map must give the reference made the
    // first time, not a second copy.
    EXPECT_EQ(map.graft(*resources.member("Font"))->member("F1")->toReference(), font->toReference());

    // The contents are read from drawing, where that reference belongs, while /Resources must be
    // the grafted value.
    const PdfValue form = *doc.addStream({{"Type", PdfValue::name("XObject")},
                                          {"Subtype", PdfValue::name("Form")},
                                          {"BBox", PdfValue::numbers({0, 0, 100, 50})},
                                          {"Resources", *grafted}},
                                         *drawing->streamData(contents));
    PdfPage page = *doc.page(0);
    PdfAnnotation annot = *page.createAnnotation("FreeText");
    // The rectangle is 100 by 50, like the form's /BBox, so the form is moved but not scaled.
    annot.setValue("Rect", PdfValue::numbers({200, 300, 300, 350}));
    annot.setValue("AP", PdfValue::dictionary({{"N", form}}));
    const QImage image = page.render(1.0, page.pixelBounds(1.0));
    // The middle of the rectangle is (250, 325) in PDF space, where y grows upwards; on a page 792
    // high that is image row 792 - 325 = 467.
    EXPECT_EQ(image.pixel(250, 792 - 325), qRgb(0, 0, 255));

    PdfGraftMap self(doc, doc);
    EXPECT_FALSE(self.graft(resources));
}

namespace {

// The streams of a written file whose /Length does not span their data up to "endstream".
QStringList streamsWithWrongLengths(const QByteArray& file) {
    QStringList wrong;
    for (qsizetype at = file.indexOf("stream"); at >= 0; at = file.indexOf("stream", at + 6)) {
        if (at >= 3 && file.mid(at - 3, 3) == "end") {
            continue;
        }
        // The leading space keeps "endobj" from matching, so this finds the header of the object
        // the stream belongs to. A /Length found before that header is another object's.
        const qsizetype object = file.lastIndexOf(" obj", at);
        const qsizetype key = file.lastIndexOf("/Length", at);
        if (object < 0 || key < object) {
            wrong << QStringLiteral("a stream at %1 without /Length").arg(at);
            continue;
        }
        qsizetype digits = key + 7;
        while (digits < at && file[digits] == ' ') {
            ++digits;
        }
        qsizetype end = digits;
        while (end < at && std::isdigit(static_cast<unsigned char>(file[end]))) {
            ++end;
        }
        const qsizetype length = file.mid(digits, end - digits).toLongLong();
        // The data starts after the keyword and its line end, which is CR LF or a single byte. For
        // the data "q Q" a /Length of 3 leads to the line end before "endstream" and passes; a
        // /Length of 2 leaves "Q" in front and is reported.
        qsizetype data = at + 6;
        data += file.mid(data, 2) == "\r\n" ? 2 : 1;
        const QByteArray after = file.mid(data + length, 12);
        if (!after.startsWith("\nendstream") && !after.startsWith("\r\nendstream") && !after.startsWith("endstream")) {
            // Starting eight bytes before " obj" puts the object and generation numbers into the
            // report.
            wrong << QString::fromLatin1(file.mid(object - 8, at - object + 8));
        }
    }
    return wrong;
}

} // namespace

// MuPDF pads what it encrypts; a stream of no bytes must still be written with the bytes its
// /Length announces, or every reader finds the file corrupt.
TEST(PdfAppearanceStream, EmptyStreamsOfAnEncryptedFileAreWrittenWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.pdf"));
    PdfDocument doc = *PdfDocument::openData(pdftest::encryptedWithEmptyPassword());
    const PdfValue empty = *doc.addStream({{"Type", PdfValue::name("XObject")},
                                           {"Subtype", PdfValue::name("Form")},
                                           {"BBox", PdfValue::numbers({0, 0, 0, 0})}},
                                          QByteArray());
    const PdfValue filtered = *doc.addStream({{"Filter", PdfValue::name("ASCIIHexDecode")}}, QByteArray());
    const PdfValue drawn = *doc.addStream({{"Subtype", PdfValue::name("Form")}}, "0 0 m 10 10 l S");
    doc.page(0)->createAnnotation("Square")->setValue(
        "AP", PdfValue::dictionary({{"N", empty}, {"D", drawn}, {"R", filtered}}));

    QString reason;
    ASSERT_TRUE(doc.save(path, &reason)) << reason.toStdString();
    const QByteArray bytes = pdftest::readFile(path);
    // Were the output not encrypted, the length check below would pass without testing the
    // padding.
    ASSERT_TRUE(bytes.contains("/Encrypt"));
    const QStringList wrong = streamsWithWrongLengths(bytes);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("\n")).toStdString();

    PdfDocument reopened = *PdfDocument::open(path);
    // An empty array must come back as a value; a failed read returns nothing, which would not
    // compare equal.
    EXPECT_EQ(reopened.streamData(empty), QByteArray());
    EXPECT_EQ(reopened.streamData(filtered), QByteArray());
    EXPECT_EQ(reopened.streamData(drawn), QByteArray("0 0 m 10 10 l S"));
    // Saved again, the filled streams stay whole.
    ASSERT_TRUE(reopened.save(path, &reason)) << reason.toStdString();
    EXPECT_TRUE(streamsWithWrongLengths(pdftest::readFile(path)).isEmpty());
}
