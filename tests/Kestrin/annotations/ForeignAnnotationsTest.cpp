#include <gtest/gtest.h>

#include "TestData.h"
#include "annotations/AnnotationBridge.h"
#include "annotations/AnnotationSerializer.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"

#include <QMap>

#include <map>

using namespace kestrin;
using namespace ostrel;

namespace {

struct Adopted {
    int page = 0;
    QString subtype;
    std::optional<Markup> markup;
};

// Every annotation of the file read through the bridge and adopted from its standard keys.
std::map<int, Adopted> adoptAll(const PdfDocument& doc, const QDateTime& now) {
    std::map<int, Adopted> result;
    for (int p = 0; p < doc.pageCount(); ++p) {
        for (const PdfAnnotation& a : doc.page(p)->annotations()) {
            const AnnotationSpec spec = AnnotationBridge::read(a);
            result[a.objectNumber()] = {p, spec.subtype, AnnotationSerializer::bestEffortMarkup(spec, p, now)};
        }
    }
    return result;
}

void expectNear(const Rect2& got, const Rect2& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3) << what;
}

} // namespace

// pdfTeX's annotations (the pdfcomment package): 45 annotations of 11 subtypes and 10 form widgets.
TEST(ForeignAnnotationsTest, AdoptsTheStandardAnnotationsOfAnotherProgram) {
    std::optional<PdfDocument> doc = PdfDocument::open(testDataPath("foreign-annotations.pdf"));
    ASSERT_TRUE(doc);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::map<int, Adopted> all = adoptAll(*doc, now);
    ASSERT_EQ(all.size(), 55u);

    // Which subtypes become which kinds.
    QMap<QString, QMap<QString, int>> kindsBySubtype;
    for (const auto& [number, adopted] : all) {
        kindsBySubtype[adopted.subtype][adopted.markup ? name(adopted.markup->kind) : QStringLiteral("-")] += 1;
    }
    const QMap<QString, QMap<QString, int>> expected = {
        {QStringLiteral("Text"), {{QStringLiteral("-"), 6}}},
        {QStringLiteral("Widget"), {{QStringLiteral("-"), 10}}},
        // Two typewriter notes carry a stray /CL: they stay text boxes without a leader.
        {QStringLiteral("FreeText"), {{QStringLiteral("callout"), 2}, {QStringLiteral("textBox"), 2}}},
        {QStringLiteral("Line"), {{QStringLiteral("arrow"), 1}, {QStringLiteral("line"), 5}}},
        {QStringLiteral("Highlight"), {{QStringLiteral("highlight"), 16}}},
        {QStringLiteral("Underline"), {{QStringLiteral("highlight"), 6}}},
        {QStringLiteral("StrikeOut"), {{QStringLiteral("highlight"), 1}}},
        {QStringLiteral("Squiggly"), {{QStringLiteral("highlight"), 2}}},
        {QStringLiteral("Square"), {{QStringLiteral("rectangle"), 1}}},
        {QStringLiteral("Circle"), {{QStringLiteral("ellipse"), 1}}},
        {QStringLiteral("PolyLine"), {{QStringLiteral("polyline"), 1}}},
        {QStringLiteral("Polygon"), {{QStringLiteral("cloud"), 1}}},
    };
    EXPECT_EQ(kindsBySubtype, expected);

    // Every adopted shape lies on its A4 page, and the file's times are UTC+1.
    const Rect2 a4{0, 0, 595.276, 841.89};
    const QDateTime modified(QDate(2018, 11, 1), QTime(10, 57, 14), Qt::UTC);
    for (const auto& [number, adopted] : all) {
        if (!adopted.markup) {
            continue;
        }
        const Markup& m = *adopted.markup;
        const Rect2 b = m.bounds();
        EXPECT_TRUE(b.minX() >= a4.minX() && b.minY() >= a4.minY() && b.maxX() <= a4.maxX() && b.maxY() <= a4.maxY())
            << "object " << number;
        EXPECT_EQ(m.pageIndex, adopted.page);
        EXPECT_EQ(m.modifiedAt, modified) << "object " << number;
    }

    auto markup = [&](int number) -> const Markup& { return *all.at(number).markup; };

    // A callout placed by coordinates: box, tip, font and colour come from /Rect, /CL and /DA.
    const Markup callout = markup(13);
    const auto* text = callout.geometry.as<MarkupGeometry::Text>();
    ASSERT_TRUE(text);
    expectNear(text->rect, {198.425, 430.866, 255.118, 53.858}, "callout box");
    EXPECT_EQ(text->calloutTip, (Vec2{170, 515}));
    EXPECT_TRUE(text->text.startsWith(QStringLiteral("This one was placed")));
    EXPECT_EQ(callout.style.fontName, QStringLiteral("Georgia"));
    EXPECT_NEAR(callout.style.fontSize, 8.96635, 1e-9);
    EXPECT_EQ(callout.style.fontColor, (RGBA{1, 0, 0, 1}));
    EXPECT_EQ(callout.author, QStringLiteral("Captain Jack"));
    // The form-field abbreviation /Helv is Helvetica.
    EXPECT_EQ(markup(10).style.fontName, QStringLiteral("Helvetica"));

    // Lines keep their /L points in page space; an open arrow at the end makes an arrow.
    const Markup arrow = markup(11);
    EXPECT_EQ(arrow.kind, MarkupKind::arrow);
    const auto* line = arrow.geometry.as<MarkupGeometry::Line>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->start, (Vec2{100, 680}));
    EXPECT_EQ(line->end, (Vec2{250, 680}));
    EXPECT_EQ(arrow.style.lineEnd, MarkupLineEnding::openArrow);
    EXPECT_EQ(arrow.style.stroke, (RGBA{0, 1, 0, 1}));
    EXPECT_NEAR(arrow.style.lineWidth, 1.99998, 1e-9);

    // Text markups become highlights over their quadrilaterals, whatever their /Rect says.
    const auto* strikeOut = markup(14).geometry.as<MarkupGeometry::Quads>();
    ASSERT_TRUE(strikeOut && strikeOut->rects.size() == 1);
    expectNear(strikeOut->rects[0], {100.20018, 732.1947, 62.18184, 9.5075}, "strike-out quad");
    EXPECT_EQ(markup(88).style.opacity, 0.3);
    EXPECT_EQ(markup(88).author, QStringLiteral("Unknown"));

    // A square with a cloudy border effect keeps it, with its own intensity; a dashed circle is plain.
    const Markup square = markup(34);
    expectNear(square.geometry.as<MarkupGeometry::Rectangle>()->rect, {117.638, 218.681, 164.409, 70.866}, "square");
    EXPECT_EQ(square.style.pattern, MarkupStrokePattern::cloud);
    EXPECT_EQ(square.style.cloudIntensity, 2.5);
    EXPECT_EQ(square.style.fill, (RGBA{0.392, 0.585, 0.93, 1}));
    EXPECT_EQ(markup(36).style.pattern, MarkupStrokePattern::solid);

    const auto* polyline = markup(37).geometry.as<MarkupGeometry::Path>();
    ASSERT_TRUE(polyline);
    EXPECT_EQ(polyline->points, (QList<Vec2>{{150, 120}, {260, 120}, {300, 150}, {400, 80}}));
    EXPECT_FALSE(polyline->closed);
    // Their /IC colours the line endings of the open polyline and of the lines: nothing is filled.
    for (int open : {11, 37, 74, 76}) {
        EXPECT_EQ(markup(open).style.fill, std::nullopt) << "object " << open;
    }
    // A typewriter note's stray /CL (and its /LE) give it no leader.
    for (int typewriter : {12, 35}) {
        EXPECT_EQ(markup(typewriter).kind, MarkupKind::textBox) << "object " << typewriter;
        EXPECT_EQ(markup(typewriter).geometry.as<MarkupGeometry::Text>()->calloutTip, std::nullopt);
    }
    const auto* cloud = markup(75).geometry.as<MarkupGeometry::Path>();
    ASSERT_TRUE(cloud);
    EXPECT_EQ(cloud->points.size(), 6);
    EXPECT_TRUE(cloud->closed);
}
