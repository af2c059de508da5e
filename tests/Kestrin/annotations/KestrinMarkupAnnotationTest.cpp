/*
 * Checks the PDF annotation that carries a Kestrin markup: what creation writes into its keys,
 * which keys an update rewrites or leaves alone, and that drawing shows nothing but the markup.
 * The fixture's create() puts annotations on one blank page. The tests read them back either raw,
 * key by key, or as a record through AnnotationBridge, which AnnotationSerializer turns into a
 * markup again. Pictures are compared with what MarkupDrawing paints for the same markup. The last
 * test adds a second thread that draws and reads while the main thread updates.
 */
#include <gtest/gtest.h>

#include "MarkupPage.h"

#include "annotations/AnnotationBridge.h"
#include "annotations/AnnotationSerializer.h"
#include "annotations/KestrinMarkupAnnotation.h"
#include "annotations/MarkupDrawing.h"
#include "markup/MarkupSamples.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"

#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

using namespace kestrin;
using namespace ostrel;
using kestrin::testing::MarkupPage;

namespace {

using P = PdfValue;

// Each test gets a fresh document, since gtest builds a new fixture object per test; object
// numbers and annotations never carry over.
class KestrinMarkupAnnotationTest : public ::testing::Test {
protected:
    PdfDocument doc = *PdfDocument::createBlank();
    // Must stay declared after doc: members are initialised in declaration order, and the page is
    // taken from the document.
    PdfPage page = *doc.page(0);

    // A failed creation is reported here with EXPECT, because gtest's ASSERT macros cannot be used
    // in a function that returns a value. Without a scale the annotation is made with
    // std::nullopt.
    std::shared_ptr<KestrinMarkupAnnotation> create(const Markup& m,
                                                    const std::optional<PageScale>& scale = std::nullopt) {
        std::shared_ptr<KestrinMarkupAnnotation> a = KestrinMarkupAnnotation::create(page, m, scale);
        EXPECT_TRUE(a);
        return a;
    }
};

PageScale meterScale() {
    PageScale scale;
    // 72 / 0.0254 is about 2834.6 points to a metre on paper; at 1:100 a real metre takes a
    // hundredth of that, about 28.35 points.
    scale.pointsPerUnit = 72 / 0.0254 / 100;  // 1:100
    scale.unit = LinearUnit::meter;
    scale.label = QStringLiteral("1:100");
    return scale;
}

// /Rect holds two corners, Rect2 an origin and a size: [100 500 260 564] becomes {100, 500, 160,
// 64}. The key must be present and hold four numbers.
Rect2 rectOf(const PdfAnnotation& a) {
    const std::vector<double> n = *a.value("Rect")->toNumbers();
    return {n[0], n[1], n[2] - n[0], n[3] - n[1]};
}

// Compares with a tolerance, as coordinates may be rounded on their way through the PDF.
void expectNearRect(const Rect2& got, const Rect2& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
    EXPECT_NEAR(got.width, want.width, 1e-3);
    EXPECT_NEAR(got.height, want.height, 1e-3);
}

// Runs `paint` on a new 200 x 160 page image under the page transform, so equal drawing gives
// equal images that can be compared with ==. Nothing is shared between calls, which lets the
// worker thread of the last test use it too.
QImage drawn(const std::function<void(QPainter&)>& paint) {
    MarkupPage page(200, 160, 1.0);
    QPainter painter(&page.image());
    painter.setTransform(page.pageTransform());
    paint(painter);
    // Painting has to be finished before the image is copied out for the caller.
    painter.end();
    return page.image();
}

} // namespace

// The same markup is expected twice: from the live annotation, and from the record read out of the
// saved file, where only the written keys can supply it.
TEST_F(KestrinMarkupAnnotationTest, CreationWritesTheRecordOfEveryKind) {
    QTemporaryDir dir;
    const QList<Markup> markups = samples::sampleMarkupsOfEveryKind();
    QList<int> numbers;
    for (const Markup& m : markups) {
        const auto annotation = create(m, meterScale());
        EXPECT_EQ(annotation->pdfAnnotation().subtype(), AnnotationBridge::subtype(m.kind));
        EXPECT_EQ(annotation->markup(), m);
        EXPECT_EQ(annotation->pageScale(), meterScale());
        numbers.append(annotation->objectNumber());
    }
    const QString path = dir.filePath(QStringLiteral("markups.pdf"));
    ASSERT_TRUE(doc.save(path));
    // The document and page are temporaries that end with this statement, so the annotations are
    // used below without them.
    const std::vector<PdfAnnotation> saved = PdfDocument::open(path)->page(0)->annotations();
    // Stops here on a mismatch, because the loop pairs saved annotations with markups by index.
    // That pairing also requires the file to keep the order of creation.
    ASSERT_EQ(saved.size(), std::size_t(markups.size()));
    for (qsizetype i = 0; i < markups.size(); ++i) {
        SCOPED_TRACE(name(markups[i].kind).toStdString());
        const AnnotationSpec record = AnnotationBridge::read(saved[std::size_t(i)]);
        const AnnotationSpec written = AnnotationSerializer::spec(markups[i], meterScale());
        // Saving must not renumber: an annotation is found again by the object number it had
        // before.
        EXPECT_EQ(saved[std::size_t(i)].objectNumber(), numbers[i]);
        EXPECT_EQ(record.name, written.name);
        EXPECT_EQ(record.contents, written.contents);
        expectNearRect(record.rect, written.rect);
        EXPECT_EQ(record.lineWidth, markups[i].style.lineWidth);
        EXPECT_EQ(record.cloudy, markups[i].isCloudy());
        EXPECT_EQ(AnnotationSerializer::markup(record, 0), markups[i]);
    }
}

// Each block changes one style value of a sample and looks at the one key or record field that
// depends on it.
TEST_F(KestrinMarkupAnnotationTest, TheStyleDecidesBorderEffectAndAlignment) {
    Markup highlight = samples::sampleMarkup(MarkupKind::highlight);
    highlight.style.lineWidth = 1.5;
    EXPECT_EQ(AnnotationBridge::read(create(highlight)->pdfAnnotation()).lineWidth, 1.5);

    Markup dashedLine = samples::sampleMarkup(MarkupKind::line);
    dashedLine.style.pattern = MarkupStrokePattern::dashed;
    // The dash array sits inside the border style dictionary /BS, not in a key of its own.
    EXPECT_EQ(*create(dashedLine)->pdfAnnotation().value("BS")->member("D"), P::numbers({6, 4}));

    Markup cloudyLine = samples::sampleMarkup(MarkupKind::line);
    cloudyLine.style.pattern = MarkupStrokePattern::cloud;
    EXPECT_TRUE(AnnotationBridge::read(create(cloudyLine)->pdfAnnotation()).cloudy);

    Markup cloud = samples::sampleMarkup(MarkupKind::cloud);
    // A negative intensity is not passed on: the record is still cloudy, with intensity 0.
    cloud.style.cloudIntensity = -1;
    const AnnotationSpec cloudRecord = AnnotationBridge::read(create(cloud)->pdfAnnotation());
    EXPECT_TRUE(cloudRecord.cloudy);
    EXPECT_EQ(cloudRecord.cloudIntensity, 0);

    const std::pair<MarkupTextAlignment, int> alignments[] = {
        {MarkupTextAlignment::left, 0}, {MarkupTextAlignment::center, 1}, {MarkupTextAlignment::right, 2}};
    for (const auto& [alignment, q] : alignments) {
        Markup text = samples::sampleMarkup(MarkupKind::textBox);
        text.style.textAlignment = alignment;
        const auto annotation = create(text);
        EXPECT_EQ(annotation->pdfAnnotation().value("Q"), P::integer(q));
        // Ends at right alignment whatever the start, so /Q goes from 0 or 1 to 2, and in the
        // third case stays 2.
        text.style.textAlignment = MarkupTextAlignment::right;
        annotation->update(text, std::nullopt);
        EXPECT_EQ(annotation->pdfAnnotation().value("Q"), P::integer(2));
    }
}

TEST_F(KestrinMarkupAnnotationTest, UpdateRewritesBoundsStyleAndPayloadOnly) {
    Markup text = samples::sampleMarkup(MarkupKind::textBox);
    text.style.fill = RGBA::white;
    const auto annotation = create(text);
    // Taken once and read again after each update below, so it has to show the current keys of the
    // annotation, not those at the time of the copy.
    const PdfAnnotation pdf = annotation->pdfAnnotation();
    // Made: the record's text rectangle; updated: the drawing bounds.
    expectNearRect(rectOf(pdf), Rect2{100, 500, 160, 64});
    annotation->update(text, std::nullopt);
    expectNearRect(rectOf(pdf), text.drawingBounds());

    // Remembered before the edit, to show afterwards that an update with another author, date and
    // font leaves /T, /M and /DA as they were.
    const std::optional<PdfValue> author = pdf.value("T");
    const std::optional<PdfValue> modified = pdf.value("M");
    const std::optional<PdfValue> font = pdf.value("DA");
    // Differs from the first markup in geometry, text, style, author, date and lock, so that both
    // groups are covered: the keys an update rewrites and those it leaves.
    Markup edited = text;
    edited.geometry = MarkupGeometry::Text{{40, 40, 120, 50}, QStringLiteral("Moved and reworded"), std::nullopt};
    edited.style.fill.reset();
    edited.style.stroke = RGBA::clear;
    edited.style.pattern = MarkupStrokePattern::cloud;
    edited.style.lineWidth = 3;
    edited.style.fontName = QStringLiteral("Courier");
    edited.author = QStringLiteral("Someone Else");
    edited.modifiedAt = samples::sampleDate(20);
    edited.isLocked = true;
    annotation->update(edited, meterScale());

    EXPECT_EQ(annotation->markup(), edited);
    EXPECT_EQ(annotation->pageScale(), meterScale());
    expectNearRect(rectOf(pdf), edited.drawingBounds());
    const AnnotationSpec record = AnnotationBridge::read(pdf);
    EXPECT_FALSE(record.fill);                                       // the old interior colour is gone
    // The edited stroke is clear and is not written, so /C still holds the old colour. It has no
    // room for alpha, hence the 1.
    EXPECT_EQ(record.stroke, (RGBA{text.style.stroke.r, text.style.stroke.g, text.style.stroke.b, 1}));
    EXPECT_TRUE(record.cloudy);
    EXPECT_EQ(record.lineWidth, 3);
    EXPECT_EQ(record.contents, QStringLiteral("Moved and reworded"));
    // Author, date and lock do arrive here although /T, /M and the flags stay old, because the
    // payload stores the markup whole.
    EXPECT_EQ(AnnotationSerializer::markup(record, 0), edited);      // the payload is the new markup
    // The rest waits for the annotation to be made again.
    EXPECT_EQ(record.flags, 4);
    EXPECT_EQ(pdf.value("T"), author);
    EXPECT_EQ(pdf.value("M"), modified);
    EXPECT_EQ(pdf.value("DA"), font);
}

// Updates after the first write only the keys whose style values changed; after every step of
// a chain of edits the keys must be those a first update writes from scratch.
TEST_F(KestrinMarkupAnnotationTest, LaterUpdatesLeaveTheSameKeysAsAFirstOne) {
    // The edits build on each other and their order matters: a cloud follows dashes, the intensity
    // changes while the cloud is on, and the stroke turns clear before it gets a colour again.
    const std::function<void(Markup&)> edits[] = {
        [](Markup& m) { m.style.stroke = RGBA{0.1, 0.5, 0.2, 1}; },
        [](Markup& m) { m.style.fill = RGBA{0.9, 0.9, 0.1, 0.5}; },
        [](Markup& m) { m.style.lineWidth = 4.5; },
        [](Markup& m) { m.style.pattern = MarkupStrokePattern::dashed; },
        [](Markup& m) { m.style.pattern = MarkupStrokePattern::cloud; },
        [](Markup& m) { m.style.cloudIntensity = 1.5; },
        [](Markup& m) { m.style.textAlignment = MarkupTextAlignment::right; },
        [](Markup& m) { m.style.stroke = RGBA::clear; },
        [](Markup& m) { m.style.stroke = RGBA::blue; },
        [](Markup& m) {
            // Takes away what steps 2 and 5 brought in. A key left behind would show, since a
            // missing value equals only another missing value.
            m.style.fill.reset();
            m.style.pattern = MarkupStrokePattern::solid;
        },
        [](Markup& m) { m.geometry = MarkupGeometry::Text{{30, 60, 90, 40}, QStringLiteral("Moved"), std::nullopt}; },
        [](Markup& m) { m.style.lineWidth = 1; },
    };
    Markup m = samples::sampleMarkup(MarkupKind::textBox);
    const auto annotation = create(m);
    // The first update, which writes all the keys; the ones in the loop are the later updates
    // under test.
    annotation->update(m, std::nullopt);
    int step = 0;
    for (const auto& edit : edits) {
        SCOPED_TRACE("step " + std::to_string(++step));
        edit(m);
        annotation->update(m, std::nullopt);
        // The reference is made from the edited markup and updated just once, so it has no earlier
        // steps to remember.
        const auto fresh = create(m);
        fresh->update(m, std::nullopt);
        for (const char* key : {"Rect", "BS", "Border", "BE", "C", "IC", "Q", "Contents"}) {
            // A clear stroke is not written: /C keeps the last colour.
            if (QByteArrayView(key) == "C" && m.style.stroke.a == 0) {
                // Happens at step 8: the chained annotation still has the green of step 1, while
                // the fresh one never had that colour.
                continue;
            }
            EXPECT_EQ(annotation->pdfAnnotation().value(key), fresh->pdfAnnotation().value(key)) << key;
        }
    }
}

// An update moves the markup but not /L, which keeps the points (10, 10) and (110, 60) of the
// sample until the annotation is made again.
TEST_F(KestrinMarkupAnnotationTest, UpdateLeavesLinePointsAsMade) {
    Markup line = samples::sampleMarkup(MarkupKind::arrow);
    const auto annotation = create(line);
    const std::optional<PdfValue> points = annotation->pdfAnnotation().value("L");
    line.geometry = MarkupGeometry::Line{{0, 0}, {40, 40}};
    annotation->update(line, std::nullopt);
    EXPECT_EQ(annotation->pdfAnnotation().value("L"), points);
    EXPECT_EQ(points, P::numbers({10, 10, 110, 60}));
}

TEST_F(KestrinMarkupAnnotationTest, DrawsItsMarkupWithTheRenderer) {
    Markup m = samples::sampleMarkup(MarkupKind::length);
    m.geometry = MarkupGeometry::Line{{20, 40}, {180, 120}};
    const auto annotation = create(m);
    const QImage own = drawn([&](QPainter& p) { annotation->draw(p); });
    const QImage direct = drawn([&](QPainter& p) { MarkupDrawing::draw(m, std::nullopt, p); });
    EXPECT_EQ(own, direct);
    // Without this, two blank pictures would pass the comparison above.
    EXPECT_NE(own, drawn([](QPainter&) {}));

    // Nothing of the PDF annotation shows: a markup without a shape draws nothing.
    Markup empty = samples::sampleMarkup(MarkupKind::pen);
    empty.geometry = MarkupGeometry::Stroke{};
    annotation->update(empty, std::nullopt);
    EXPECT_EQ(drawn([&](QPainter& p) { annotation->draw(p); }), drawn([](QPainter&) {}));
}

// The two markups differ in kind, place and scale, so a draw that took parts of both would match
// neither reference picture.
TEST_F(KestrinMarkupAnnotationTest, DrawingOnAWorkerSeesOneWholeMarkupWhileTheMainThreadUpdates) {
    Markup a = samples::sampleMarkup(MarkupKind::rectangle);
    a.geometry = MarkupGeometry::Rectangle{{20, 20, 60, 40}};
    Markup b = samples::sampleMarkup(MarkupKind::length);
    b.geometry = MarkupGeometry::Line{{30, 120}, {170, 90}};
    b.style.stroke = RGBA::blue;
    const QImage imageA = drawn([&](QPainter& p) { MarkupDrawing::draw(a, std::nullopt, p); });
    const QImage imageB = drawn([&](QPainter& p) { MarkupDrawing::draw(b, meterScale(), p); });
    // Must come before the thread starts: a failed ASSERT returns, and destroying a thread not yet
    // joined ends the program.
    ASSERT_NE(imageA, imageB);

    const auto annotation = create(a);
    std::atomic<bool> done{false};
    std::atomic<int> draws{0};
    std::atomic<int> mixed{0};
    std::thread worker([&] {
        while (!done.load()) {
            const QImage image = drawn([&](QPainter& p) { annotation->draw(p); });
            // An update may fall between the draw and this copy, so picture and copy are each
            // checked against both markups, not against each other.
            const Markup copy = annotation->markup();
            if (image != imageA && image != imageB) {
                ++mixed;
            }
            if (!(copy == a || copy == b)) {
                ++mixed;
            }
            ++draws;
        }
    });
    // Even rounds set b with the scale, odd rounds a without one, the same pairs as in the
    // reference pictures. The loop goes on past 400 updates until the worker has drawn 50 times,
    // so a slow start of the thread cannot leave the test empty.
    for (int i = 0; i < 400 || draws.load() < 50; ++i) {
        annotation->update(i % 2 ? a : b, i % 2 ? std::nullopt : std::optional(meterScale()));
    }
    done = true;
    worker.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GE(draws.load(), 50);
}
