#include <gtest/gtest.h>

#include "KindSheet.h"
#include "MarkupPage.h"

#include "annotations/EdgeCoverage.h"
#include "annotations/MarkupDrawing.h"

#include "markup/MarkupSamples.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <pthread.h>
#include <time.h>
#include <utility>
#include <vector>

using kestrin::testing::MarkupPage;
using ostrel::Markup;
using ostrel::MarkupGeometry;
using ostrel::MarkupKind;
using ostrel::MarkupLineEnding;
using ostrel::MarkupStrokePattern;
using ostrel::MarkupStyle;
using ostrel::MarkupTextAlignment;
using ostrel::MeasurementKind;
using ostrel::MeasurementValue;
using ostrel::Rect2;
using ostrel::RGBA;
using ostrel::Vec2;

namespace {

using StyleEdit = std::function<void(MarkupStyle&)>;

Markup markupOf(MarkupKind kind, MarkupGeometry geometry, const StyleEdit& edit = {}) {
    Markup markup = ostrel::samples::sampleMarkup(kind);
    markup.geometry = std::move(geometry);
    markup.measurement.reset();
    if (edit) {
        edit(markup.style);
    }
    return markup;
}

struct Probe {
    Vec2 at;
    bool ink;
};

void expectProbes(const MarkupPage& page, std::initializer_list<Probe> probes) {
    for (const Probe& probe : probes) {
        EXPECT_EQ(page.inked(probe.at.x, probe.at.y), probe.ink)
            << "at (" << probe.at.x << ", " << probe.at.y << ")";
    }
}

struct ProbeCase {
    const char* name;
    Markup markup;
    std::initializer_list<Probe> probes;
};

void runProbeCases(std::initializer_list<ProbeCase> cases, double width = 240, double height = 200) {
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        MarkupPage page(width, height);
        page.draw(c.markup);
        expectProbes(page, c.probes);
    }
}

// Bottom-to-top extents of the rows holding dark (text) pixels inside a region.
struct Band {
    double top;
    double bottom;
};

QList<Band> darkBands(const MarkupPage& page, double minX, double maxX, double minY, double maxY) {
    QList<Band> bands;
    const QImage& image = page.image();
    bool inBand = false;
    for (int py = 0; py < image.height(); ++py) {
        const double y = page.pageY(py);
        bool dark = false;
        if (y >= minY && y <= maxY) {
            for (int px = 0; px < image.width() && !dark; ++px) {
                const double x = page.pageX(px);
                if (x < minX || x > maxX) {
                    continue;
                }
                const QColor c = image.pixelColor(px, py);
                dark = c.redF() < 0.5 && c.greenF() < 0.5 && c.blueF() < 0.5;
            }
        }
        if (dark && !inBand) {
            bands.append({y, y});
        } else if (dark) {
            bands.last().bottom = y;
        }
        inBand = dark;
    }
    return bands; // from the top of the page down
}

// Page-space box of the pixels for which `select` holds, within `region`.
std::optional<QRectF> boxOf(const MarkupPage& page, const QRectF& region, const std::function<bool(const QColor&)>& select) {
    std::optional<QRectF> box;
    const QImage& image = page.image();
    for (int py = 0; py < image.height(); ++py) {
        for (int px = 0; px < image.width(); ++px) {
            const QPointF p(page.pageX(px), page.pageY(py));
            if (!region.contains(p) || !select(image.pixelColor(px, py))) {
                continue;
            }
            const QRectF pixel(p.x() - 0.5 / page.scale(), p.y() - 0.5 / page.scale(), 1 / page.scale(), 1 / page.scale());
            box = box ? box->united(pixel) : pixel;
        }
    }
    return box;
}

// Stroke thickness in points across a horizontal red edge, from the coverage of one pixel column.
double redThickness(const MarkupPage& page, double x, double fromY, double toY) {
    double coverage = 0;
    const int px = int(x * page.scale());
    for (int py = 0; py < page.image().height(); ++py) {
        const double y = page.pageY(py);
        if (y < fromY || y > toY) {
            continue;
        }
        coverage += (1.0 - page.image().pixelColor(px, py).greenF()) / (1.0 - 0.15);
    }
    return coverage / page.scale();
}


// A stroke drawn by MarkupDrawing against Qt's own stroke of the same outline: the same ink to
// within half a percent, the edges within a few levels, and only the pixels at joins further off
// (Qt flattens the round joins, more coarsely the thinner the pen: a share of the inked pixels).
// A seam, a doubled overlap, a gap or a shifted edge breaks one of these.
void expectSameStroke(const QImage& drawn, const QImage& qt, QRgb under, const std::string& context,
                      int offShare = 100) {
    ASSERT_EQ(drawn.size(), qt.size()) << context;
    const QImage a = drawn.convertToFormat(QImage::Format_ARGB32);
    const QImage b = qt.convertToFormat(QImage::Format_ARGB32);
    double inkDrawn = 0;
    double inkQt = 0;
    int inked = 0;
    int off = 0;
    int worst = 0;
    auto ink = [&](QRgb p) {
        return std::abs(qRed(p) - qRed(under)) + std::abs(qGreen(p) - qGreen(under)) +
               std::abs(qBlue(p) - qBlue(under)) + std::abs(qAlpha(p) - qAlpha(under));
    };
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            inkDrawn += ink(p[x]);
            inkQt += ink(q[x]);
            inked += p[x] != under || q[x] != under ? 1 : 0;
            const int d = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                    std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
            off += d > 8 ? 1 : 0;
            worst = std::max(worst, d);
        }
    }
    ASSERT_GT(inkQt, 0) << context;
    EXPECT_NEAR(inkDrawn / inkQt, 1.0, 0.005) << context;
    EXPECT_LE(off, std::max(4, inked / offShare)) << context << ": " << off << " of " << inked << " pixels off";
    EXPECT_LE(worst, 96) << context;
}
// The markups drawn on a white page at `zoom` (y up), whole and put together from tiles cut at
// these columns and rows, to show that the cuts leave no trace.
std::pair<QImage, QImage> drawnWholeAndTiled(const QList<Markup>& markups, double zoom, std::vector<int> columns,
                                             std::vector<int> rows) {
    const QSize size(int(420 * zoom), int(320 * zoom));
    const QTransform page(zoom, 0, 0, -zoom, 0, size.height());
    auto drawInto = [&](QImage& image, const QTransform& transform) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setTransform(transform);
        for (const Markup& m : markups) {
            kestrin::MarkupDrawing::draw(m, std::nullopt, painter);
        }
    };
    QImage whole(size, QImage::Format_ARGB32_Premultiplied);
    drawInto(whole, page);
    columns.insert(columns.begin(), 0);
    columns.push_back(size.width());
    rows.insert(rows.begin(), 0);
    rows.push_back(size.height());
    QImage tiled(size, QImage::Format_ARGB32_Premultiplied);
    QPainter put(&tiled);
    put.setCompositionMode(QPainter::CompositionMode_Source);
    for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
        for (std::size_t j = 0; j + 1 < rows.size(); ++j) {
            const QRect tile(QPoint(columns[i], rows[j]), QPoint(columns[i + 1] - 1, rows[j + 1] - 1));
            QImage image(tile.size(), QImage::Format_ARGB32_Premultiplied);
            drawInto(image, page * QTransform::fromTranslate(-tile.left(), -tile.top()));
            put.drawImage(tile.topLeft(), image);
        }
    }
    put.end();
    return {whole, tiled};
}

} // namespace

TEST(MarkupDrawing, CloudyOutlinesAreScallopedAndPlainOnesAreNot) {
    // Bottom edge (20, 20)-(110, 20) of a 90 x 36 rectangle: five scallops of chord 18 at
    // intensity 2, the first with its apex 9 points below (29, 20) and its centre empty.
    const Rect2 rect{20, 20, 90, 36};
    auto cloudy = [](MarkupStyle& s) {
        s.pattern = MarkupStrokePattern::cloud;
        s.cloudIntensity = 2;
    };
    // On the flattened ellipse the first scallop below the bottom point bulges about 2.9 out.
    runProbeCases({
        {"plain rectangle", markupOf(MarkupKind::rectangle, MarkupGeometry::Rectangle{rect}),
         {{{29, 20}, true}, {{29, 11}, false}}},
        {"rectangle with the cloud pattern", markupOf(MarkupKind::rectangle, MarkupGeometry::Rectangle{rect}, cloudy),
         {{{29, 20}, false}, {{29, 11}, true}, {{20, 20}, true}}},
        {"cloud whose own pattern is solid", markupOf(MarkupKind::cloud, MarkupGeometry::Cloud{rect},
                                                       [](MarkupStyle& s) { s.pattern = MarkupStrokePattern::solid; }),
         {{{29, 20}, false}, {{29, 11}, true}}},
        {"inverted cloud bulges inwards", markupOf(MarkupKind::cloud, MarkupGeometry::Cloud{rect},
                                                    [](MarkupStyle& s) { s.cloudInverted = true; }),
         {{{29, 29}, true}, {{29, 11}, false}}},
        {"plain ellipse", markupOf(MarkupKind::ellipse, MarkupGeometry::Ellipse{rect}),
         {{{65, 20}, true}, {{62.07, 17.3}, false}}},
        {"ellipse with the cloud pattern", markupOf(MarkupKind::ellipse, MarkupGeometry::Ellipse{rect}, cloudy),
         {{{65, 20}, true}, {{62.07, 17.3}, true}}},
    });
}

TEST(MarkupDrawing, ArrowheadsFollowLineWidthAndLineEndings) {
    // Shaft (10, 50)-(110, 50). A head of 12 points reaches back to x 99.2 (wings 5.3 off the
    // axis); one of 20 points (width 4) to x 92.0 (wings 8.8 off the axis).
    const MarkupGeometry shaft = MarkupGeometry::Line{{10, 50}, {110, 50}};
    auto width = [](double w) { return [w](MarkupStyle& s) { s.lineWidth = w; }; };
    runProbeCases({
        {"arrow of width 1: 12 points", markupOf(MarkupKind::arrow, shaft, width(1)),
         {{{101, 53.5}, true}, {{96, 54}, false}, {{19, 53.5}, false}}},
        {"arrow of width 4: 20 points", markupOf(MarkupKind::arrow, shaft, width(4)),
         {{{96, 54}, true}, {{93, 57}, true}, {{90, 54}, false}}},
        {"line ending in an open arrow draws the filled head",
         markupOf(MarkupKind::line, shaft,
                  [](MarkupStyle& s) {
                      s.lineWidth = 1;
                      s.lineEnd = MarkupLineEnding::openArrow;
                  }),
         {{{101, 53.5}, true}, {{104, 51.5}, true}, {{19, 53.5}, false}}},
        {"line starting with a closed arrow",
         markupOf(MarkupKind::line, shaft,
                  [](MarkupStyle& s) {
                      s.lineWidth = 1;
                      s.lineStart = MarkupLineEnding::closedArrow;
                  }),
         {{{19, 53.5}, true}, {{101, 53.5}, false}}},
        {"plain line", markupOf(MarkupKind::line, shaft, width(1)),
         {{{60, 50}, true}, {{101, 53.5}, false}, {{19, 53.5}, false}}},
    });
}

TEST(MarkupDrawing, DashesAreInPagePointsWhateverThePenWidth) {
    // Line from x 0 to 200 at y 50; round caps lengthen every dash by half the width at each end.
    const MarkupGeometry line = MarkupGeometry::Line{{0, 50}, {200, 50}};
    auto styled = [](MarkupStrokePattern pattern, double width) {
        return [pattern, width](MarkupStyle& s) {
            s.pattern = pattern;
            s.lineWidth = width;
        };
    };
    runProbeCases({
        {"dashed, width 4: [12, 8]", markupOf(MarkupKind::line, line, styled(MarkupStrokePattern::dashed, 4)),
         {{{6, 50}, true}, {{16, 50}, false}, {{26, 50}, true}, {{36, 50}, false}, {{46, 50}, true}}},
        {"dashed, width 0.5 counts as 1: [3, 2]",
         markupOf(MarkupKind::line, line, styled(MarkupStrokePattern::dashed, 0.5)),
         {{{1.5, 50}, true}, {{4, 50}, false}, {{6.5, 50}, true}, {{9, 50}, false}}},
        {"dotted, width 2: [2, 3.2]", markupOf(MarkupKind::line, line, styled(MarkupStrokePattern::dotted, 2)),
         {{{1, 50}, true}, {{3.6, 50}, false}, {{6.2, 50}, true}, {{8.8, 50}, false}}},
        {"solid", markupOf(MarkupKind::line, line, styled(MarkupStrokePattern::solid, 4)),
         {{{16, 50}, true}, {{36, 50}, true}}},
        {"a line with the cloud pattern is plain and undashed",
         markupOf(MarkupKind::line, line, styled(MarkupStrokePattern::cloud, 4)),
         {{{16, 50}, true}, {{36, 50}, true}, {{60, 44}, false}}},
    });
}

TEST(MarkupDrawing, DashesApplyToTheOutlineOfBoxes) {
    // Bottom edge of a dashed rectangle, width 4, from its minimum corner.
    runProbeCases({
        {"dashed rectangle", markupOf(MarkupKind::rectangle, MarkupGeometry::Rectangle{{20, 20, 150, 100}},
                                      [](MarkupStyle& s) {
                                          s.pattern = MarkupStrokePattern::dashed;
                                          s.lineWidth = 4;
                                      }),
         {{{26, 20}, true}, {{36, 20}, false}, {{46, 20}, true}}},
    });
}

TEST(MarkupDrawing, LineWidthFloorAndZeroWidths) {
    auto lineWidth = [](double w) { return [w](MarkupStyle& s) { s.lineWidth = w; }; };
    const Rect2 rect{20, 20, 100, 60};

    // 0.1 is drawn at 0.25; measured across the bottom edge at 16 pixels per point.
    {
        MarkupPage page(160, 120, 16);
        page.draw(markupOf(MarkupKind::rectangle, MarkupGeometry::Rectangle{rect}, lineWidth(0.1)));
        EXPECT_NEAR(redThickness(page, 70, 18, 22), 0.25, 0.04);
    }
    {
        MarkupPage page(160, 120, 16);
        page.draw(markupOf(MarkupKind::rectangle, MarkupGeometry::Rectangle{rect}, lineWidth(1)));
        EXPECT_NEAR(redThickness(page, 70, 18, 22), 1.0, 0.04);
    }

    // Width 0 (and negative): unfilled boxes vanish; strokes, lines and ellipses stay as hairlines.
    for (double width : {0.0, -2.0}) {
        SCOPED_TRACE(width);
        runProbeCases({
            {"rectangle", markupOf(MarkupKind::rectangle, MarkupGeometry::Rectangle{rect}, lineWidth(width)),
             {{{70, 20}, false}, {{20, 50}, false}}},
            {"cloud", markupOf(MarkupKind::cloud, MarkupGeometry::Cloud{rect}, lineWidth(width)),
             {{{20, 20}, false}}},
            {"closed path", markupOf(MarkupKind::polygon, MarkupGeometry::Path{{{20, 20}, {120, 20}, {70, 80}}, true},
                                     [width](MarkupStyle& s) {
                                         s.lineWidth = width;
                                         s.fill.reset();
                                     }),
             {{{70, 20}, false}}},
        });
        for (const Markup& hairline :
             {markupOf(MarkupKind::pen, MarkupGeometry::Stroke{{{20, 20}, {120, 20}}}, lineWidth(width)),
              markupOf(MarkupKind::line, MarkupGeometry::Line{{20, 20}, {120, 20}}, lineWidth(width)),
              markupOf(MarkupKind::ellipse, MarkupGeometry::Ellipse{{20, 20, 100, 40}}, lineWidth(width))}) {
            SCOPED_TRACE(ostrel::name(hairline.kind).toStdString());
            MarkupPage page(160, 120, 16);
            page.draw(hairline);
            // One device pixel, whatever the scale.
            EXPECT_NEAR(redThickness(page, 70, 18, 22) * page.scale(), 1.0, 0.35);
        }
    }

    // A filled box of width 0 is filled without outline.
    MarkupPage page(160, 120);
    page.draw(markupOf(MarkupKind::rectangle, MarkupGeometry::Rectangle{rect}, [](MarkupStyle& s) {
        s.lineWidth = 0;
        s.fill = RGBA{0, 0, 1, 1};
    }));
    EXPECT_EQ(page.at(70, 20.2).rgb(), QColor(0, 0, 255).rgb());
    EXPECT_EQ(page.at(70, 50).rgb(), QColor(0, 0, 255).rgb());
}

TEST(MarkupDrawing, ColoursDefaultsAndOpacity) {
    struct ColourCase {
        const char* name;
        Markup markup;
        Vec2 at;
        QColor expected;
    };
    auto opacity = [](double o) { return [o](MarkupStyle& s) { s.opacity = o; }; };
    const MarkupGeometry quads = MarkupGeometry::Quads{{{20, 20, 100, 20}}};
    const ColourCase cases[] = {
        // Yellow at 0.45 over white.
        {"highlight without fill", markupOf(MarkupKind::highlight, quads, [](MarkupStyle& s) { s.fill.reset(); }),
         {70, 30}, QColor::fromRgbF(1, 0.964f, 0.64f)},
        {"highlight without fill at half opacity",
         markupOf(MarkupKind::highlight, quads,
                  [](MarkupStyle& s) {
                      s.fill.reset();
                      s.opacity = 0.5;
                  }),
         {70, 30}, QColor::fromRgbF(1, 0.982f, 0.82f)},
        {"count without fill is red", markupOf(MarkupKind::count, MarkupGeometry::Count{{50, 50}, 1},
                                                [](MarkupStyle& s) { s.fill.reset(); }),
         {42, 50}, QColor::fromRgbF(0.86f, 0.15f, 0.15f)},
        {"opacity applies to fills", markupOf(MarkupKind::rectangle, MarkupGeometry::Rectangle{{20, 20, 100, 60}},
                                              [](MarkupStyle& s) {
                                                  s.fill = RGBA{0, 0, 0, 1};
                                                  s.opacity = 0.5;
                                              }),
         {70, 50}, QColor::fromRgbF(0.5f, 0.5f, 0.5f)},
        {"opacity applies to strokes",
         markupOf(MarkupKind::line, MarkupGeometry::Line{{20, 50}, {120, 50}}, opacity(0.25)), {70, 50},
         QColor::fromRgbF(0.965f, 0.7875f, 0.7875f)},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        MarkupPage page(160, 120);
        page.draw(c.markup);
        EXPECT_LT(MarkupPage::difference(page.at(c.at.x, c.at.y), c.expected), 0.02)
            << page.at(c.at.x, c.at.y).name().toStdString();
    }
}

TEST(MarkupDrawing, MeasurementCaptionSitsEightPointsOffTheAnchor) {
    // On a blue page so the caption's white box shows. Line (20, 20)-(120, 20): midpoint (70, 20),
    // box from x 74 (baseline x 78) up from about y 23.5 (baseline y 28 less descent and 2).
    const QColor blue(40, 80, 160);
    auto whitish = [](const QColor& c) { return c.redF() > 0.85 && c.greenF() > 0.85 && c.blueF() > 0.85; };
    const MeasurementValue value{MeasurementKind::length, 100, 100, std::nullopt, false, QStringLiteral("100.00 ft")};

    Markup length = markupOf(MarkupKind::length, MarkupGeometry::Line{{20, 20}, {120, 20}});
    length.measurement = value;
    {
        MarkupPage page(200, 100, 4, blue);
        page.draw(length);
        EXPECT_TRUE(whitish(page.at(75, 27)));
        EXPECT_TRUE(whitish(page.at(75, 33)));
        EXPECT_FALSE(page.inked(73.5, 27)) << "left of the box";
        EXPECT_FALSE(page.inked(75, 22.5)) << "between line and box";
        // The box starts 4 right of the midpoint; the text 8 right, on a baseline 8 above.
        const std::optional<QRectF> box = boxOf(page, QRectF(60, 21.5, 130, 40), whitish);
        ASSERT_TRUE(box.has_value());
        EXPECT_NEAR(box->left(), 74, 0.5);
        // Helvetica's ascent and descent make one em: the box is 11 + 4 tall, 2 below the descent.
        EXPECT_NEAR(box->top(), 28 - 0.271 * 11 - 2, 0.5);
        EXPECT_NEAR(box->height(), 15, 0.75);
        const std::optional<QRectF> text =
            boxOf(page, QRectF(60, 21.5, 130, 40), [](const QColor& c) { return c.redF() < 0.2 && c.blueF() < 0.2; });
        ASSERT_TRUE(text.has_value());
        EXPECT_NEAR(text->left(), 78.5, 1.0);
        EXPECT_NEAR(text->top(), 28, 0.5) << "digits sit on the baseline";
        EXPECT_GT(box->right(), text->right());
    }
    {
        length.measurement.reset();
        MarkupPage page(200, 100, 4, blue);
        page.draw(length);
        EXPECT_FALSE(page.inked(75, 27)) << "no measurement, no caption";
    }
    {
        // Paths carry theirs at the mean of their points: (50, 40) for this triangle.
        Markup area = markupOf(MarkupKind::area, MarkupGeometry::Path{{{20, 20}, {110, 20}, {20, 80}}, true});
        area.measurement = value;
        MarkupPage page(200, 100, 4, blue);
        page.draw(area);
        const std::optional<QRectF> box = boxOf(page, QRectF(45, 41, 140, 40), whitish);
        ASSERT_TRUE(box.has_value());
        EXPECT_NEAR(box->left(), 54, 0.5);
    }
}

TEST(MarkupDrawing, CountLabelIsCentredInItsMarker) {
    struct CountCase {
        int index;
        double minWidth;
        double maxWidth;
    };
    for (const CountCase& c : {CountCase{12, 9, 14}, CountCase{7, 3, 7.5}, CountCase{-4, 6, 13}}) {
        SCOPED_TRACE(c.index);
        MarkupPage page(100, 100, 8);
        // A black ring instead of the standard white one, to see it on the white page.
        page.draw(markupOf(MarkupKind::count, MarkupGeometry::Count{{50, 50}, c.index},
                           [](MarkupStyle& s) { s.stroke = RGBA{0, 0, 0, 1}; }));
        // White text on the red marker, inside the white ring.
        const std::optional<QRectF> text = boxOf(page, QRectF(43.5, 43.5, 13, 13), [](const QColor& px) {
            return px.greenF() > 0.6;
        });
        ASSERT_TRUE(text.has_value());
        EXPECT_NEAR(text->center().x(), 50, 0.75);
        EXPECT_NEAR(text->center().y(), 50, 1.5);
        EXPECT_GT(text->width(), c.minWidth);
        EXPECT_LT(text->width(), c.maxWidth);
        EXPECT_TRUE(page.inked(50, 61)) << "ring";
        EXPECT_FALSE(page.inked(50, 63)) << "outside the ring";
    }
}

TEST(MarkupDrawing, RotatesAboutTheCentreOfTheUnrotatedBounds) {
    // A line (50, 75)-(150, 75) with a head at its end; its bounds centre is (100, 75).
    const MarkupGeometry line = MarkupGeometry::Line{{50, 75}, {150, 75}};
    auto rotated = [&line](double degrees) {
        Markup m = markupOf(MarkupKind::arrow, line);
        m.rotationDegrees = degrees;
        return m;
    };
    runProbeCases({
        {"unrotated", rotated(0), {{{60, 75}, true}, {{141, 77}, true}, {{100, 115}, false}}},
        {"0.01 degrees is none", rotated(0.01), {{{60, 75}, true}, {{141, 77}, true}, {{100, 115}, false}}},
        // Counter-clockwise: the head ends up at the top, (100, 125).
        {"90 degrees", rotated(90), {{{60, 75}, false}, {{100, 115}, true}, {{102, 117}, true}, {{102, 33}, false}}},
        {"-90 degrees", rotated(-90), {{{100, 35}, true}, {{102, 33}, true}, {{102, 117}, false}}},
        {"box turned by 90", [] {
             Markup m = markupOf(MarkupKind::rectangle, MarkupGeometry::Rectangle{{50, 50, 100, 50}});
             m.rotationDegrees = 90;
             return m;
         }(),
         // Spans x 75...125 and y 25...125 once turned.
         {{{60, 50}, false}, {{75, 100}, true}, {{125, 30}, true}, {{100, 125}, true}}},
    });
}

TEST(MarkupDrawing, WrappedTextShowsOnlyLinesThatFitWholeButAlwaysTheFirst) {
    const QString text = QStringLiteral("Line\nLine\nLine\nLine\nLine\nLine");
    auto render = [&text](double innerHeight) {
        MarkupPage page(240, 260, 4);
        page.draw(markupOf(MarkupKind::textBox, MarkupGeometry::Text{{20, 20, 200, innerHeight + 8}, text, std::nullopt}));
        return darkBands(page, 26, 214, 24, 20 + innerHeight + 4);
    };
    // With room to spare all six lines show; the pitch between them is the line height.
    const QList<Band> all = render(220);
    ASSERT_EQ(all.size(), 6);
    const double pitch = all[0].top - all[1].top;
    ASSERT_GT(pitch, 10);
    EXPECT_NEAR(all[0].top, 20 + 220 + 4 - pitch * 0.25, pitch * 0.25) << "first line at the top edge";

    // A line of 14-point Helvetica is 14 points from ascent to descent.
    EXPECT_EQ(render(pitch * 2 + 14.1).size(), 3);
    EXPECT_EQ(render(pitch * 2 + 13.5).size(), 2) << "the third line would be cut, so it is not drawn";
    EXPECT_EQ(render(14.1).size(), 1);
    EXPECT_EQ(render(13.5).size(), 1) << "a box lower than one line still shows it";
}

TEST(MarkupDrawing, WrappedTextWrapsAndAligns) {
    // Wraps inside the 6-point inset and never draws past it.
    {
        MarkupPage page(240, 200, 4);
        page.draw(markupOf(MarkupKind::textBox,
                           MarkupGeometry::Text{{20, 20, 100, 150}, QStringLiteral("Verify dimension on site before ordering"),
                                                std::nullopt}));
        EXPECT_GE(darkBands(page, 0, 240, 0, 200).size(), 3);
        const std::optional<QRectF> ink = boxOf(page, QRectF(0, 0, 240, 200), [](const QColor& c) {
            return c.redF() < 0.5 && c.greenF() < 0.5;
        });
        ASSERT_TRUE(ink.has_value());
        EXPECT_GE(ink->left(), 25.5);
        EXPECT_LE(ink->right(), 114.5);
    }
    struct AlignCase {
        MarkupTextAlignment alignment;
        double expectedCentre;
    };
    // Inner rectangle x 26...214; "Hi" is about 13 points wide at 14 points.
    for (const AlignCase& c : {AlignCase{MarkupTextAlignment::left, 26 + 6.5}, AlignCase{MarkupTextAlignment::center, 120},
                               AlignCase{MarkupTextAlignment::right, 214 - 6.5}}) {
        SCOPED_TRACE(int(c.alignment));
        MarkupPage page(240, 100, 4);
        page.draw(markupOf(MarkupKind::textBox, MarkupGeometry::Text{{20, 20, 200, 40}, QStringLiteral("Hi"), std::nullopt},
                           [&c](MarkupStyle& s) { s.textAlignment = c.alignment; }));
        const std::optional<QRectF> ink = boxOf(page, QRectF(21, 21, 198, 38), [](const QColor& px) {
            return px.redF() < 0.5 && px.greenF() < 0.5;
        });
        ASSERT_TRUE(ink.has_value());
        EXPECT_NEAR(ink->center().x(), c.expectedCentre, 2.0);
    }
}

// Boxes lower or narrower than their text, as a short drag at a small zoom makes them: the text
// shows, clipped to the box, and nothing of it lands outside.
TEST(MarkupDrawing, TextInABoxTooSmallForItShowsClippedToTheBox) {
    auto typewriter = [](MarkupStyle& s) {
        s.stroke = s.fontColor;
        s.fill.reset();
        s.lineWidth = 0;
    };
    auto sizeZero = [](MarkupStyle& s) { s.fontSize = 0; };
    const struct {
        const char* name;
        Rect2 box;
        QString text;
        StyleEdit style;
    } cases[] = {
        {"text box 88 x 21", {20, 40, 88, 21}, QStringLiteral("Check the door swing"), {}},
        {"typewriter 88 x 21", {20, 40, 88, 21}, QStringLiteral("Check the door swing"), typewriter},
        {"text box 88 x 12", {20, 40, 88, 12}, QStringLiteral("Check"), {}},
        {"text box 8 x 8", {20, 40, 8, 8}, QStringLiteral("Hello"), {}},
        {"text box 1 x 1", {20, 40, 1, 1}, QStringLiteral("Text"), {}},
        {"typewriter 1 x 1", {20, 40, 1, 1}, QStringLiteral("Text"), typewriter},
        {"font size 0, which asks to fit the box", {20, 40, 88, 30}, QStringLiteral("Fit"), sizeZero},
    };
    auto dark = [](const QColor& c) { return c.redF() < 0.5 && c.greenF() < 0.5 && c.blueF() < 0.5; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkupPage page(140, 100, 8);
        page.draw(markupOf(MarkupKind::textBox, MarkupGeometry::Text{c.box, c.text, std::nullopt}, c.style));
        const QRectF box(c.box.x, c.box.y, c.box.width, c.box.height);
        const std::optional<QRectF> ink = boxOf(page, QRectF(0, 0, 140, 100), dark);
        ASSERT_TRUE(ink.has_value()) << "no text drawn";
        EXPECT_TRUE(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(*ink))
            << "text outside the box: " << ink->x() << ", " << ink->y() << " " << ink->width() << " x "
            << ink->height();
    }
}

TEST(MarkupDrawing, LeadersAttachWhereTheRayFromTheCentreLeavesTheBox) {
    auto unfilled = [](MarkupStyle& s) { s.fill.reset(); };
    runProbeCases({
        // Tip at the centre: the leader goes to the middle of the right edge.
        {"callout with its tip at the box centre",
         markupOf(MarkupKind::callout, MarkupGeometry::Text{{40, 40, 120, 60}, QString(), Vec2{100, 70}}, unfilled),
         {{{140, 70}, true}, {{60, 70}, false}}},
        // Box (100, 100, 160, 64), tip (20, 20): attached at (134.3, 100); the leader runs up from the
        // tip to y 100, then along the bottom edge; the head points along the diagonal to the tip.
        {"callout below and left of its box",
         markupOf(MarkupKind::callout, MarkupGeometry::Text{{100, 100, 160, 64}, QString(), Vec2{20, 20}}, unfilled),
         {{{20, 60}, true}, {{60, 100}, true}, {{24.9, 23.4}, true}, {{15, 23.4}, false}, {{60, 60}, false}}},
        // Cloud square (150, 20)-(200, 70); text box centre (260, 120): nearest base point (200, 70),
        // attached at (235, 100); leader (200, 70) -> (200, 100) -> (235, 100).
        {"cumulus leader",
         markupOf(MarkupKind::cumulus,
                  MarkupGeometry::Cumulus{{{150, 20}, {200, 20}, {200, 70}, {150, 70}}, {210, 100, 100, 40}, QString()}),
         {{{200, 85}, true}, {{220, 100}, true}, {{175, 45}, false}}},
    }, 320, 200);
}

TEST(MarkupDrawing, LeavesThePainterAsItFoundIt) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QTransform transform(2, 0, 0, -2, 0, 100);
    painter.setTransform(transform);
    painter.setOpacity(0.7);
    const QPen pen(Qt::green, 3);
    painter.setPen(pen);
    painter.setBrush(Qt::blue);
    Markup markup = markupOf(MarkupKind::length, MarkupGeometry::Line{{5, 5}, {40, 30}}, [](MarkupStyle& s) {
        s.pattern = MarkupStrokePattern::dashed;
        s.opacity = 0.3;
    });
    markup.rotationDegrees = 33;
    markup.measurement = MeasurementValue{MeasurementKind::length, 1, 1, std::nullopt, false, QStringLiteral("1.00 pt")};
    kestrin::MarkupDrawing::draw(markup, std::nullopt, painter);
    EXPECT_EQ(painter.transform(), transform);
    EXPECT_DOUBLE_EQ(painter.opacity(), 0.7);
    EXPECT_EQ(painter.pen(), pen);
    EXPECT_EQ(painter.brush(), QBrush(Qt::blue));
}

TEST(MarkupDrawing, EveryKindDrawsInsideItsCellOfTheSheet) {
    // KESTRIN_RENDER_KINDS=<file.png> also writes the sheet for a look.
    const QImage sheet = kestrin::testing::renderSheet(2);
    const QString out = qEnvironmentVariable("KESTRIN_RENDER_KINDS");
    if (!out.isEmpty()) {
        EXPECT_TRUE(sheet.save(out));
    }
    for (const kestrin::testing::SheetCell& cell : kestrin::testing::sheetCells()) {
        SCOPED_TRACE(ostrel::name(cell.markup.kind).toStdString());
        // The cell without its frame and its name.
        const QRect pixels(int(cell.cell.left() * 2) + 4, int((kestrin::testing::sheetHeight - cell.cell.bottom()) * 2) + 40,
                           int(cell.cell.width() * 2) - 8, int(cell.cell.height() * 2) - 44);
        int coloured = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                coloured += sheet.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
            }
        }
        EXPECT_GT(coloured, 200);
    }
}

TEST(MarkupDrawing, WorkerThreadsDrawTheSameAsTheMainThread) {
    const QImage expected = kestrin::testing::renderSheet(1);
    QList<QImage> results(4);
    QList<QThread*> threads;
    for (int i = 0; i < results.size(); ++i) {
        threads.append(QThread::create([&results, i] {
            for (int round = 0; round < 3; ++round) {
                results[i] = kestrin::testing::renderSheet(1);
            }
        }));
    }
    for (QThread* thread : threads) {
        thread->start();
    }
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    for (const QImage& result : results) {
        EXPECT_EQ(result, expected);
    }
}

// Long strokes are measured piece by piece of their outline in strips of device rows; they must
// still look like Qt's stroke of the whole outline: no seams, no doubled ink where pieces meet,
// also seen through, turned, at several zooms and inside a clip the caller set.
TEST(MarkupDrawing, LongStrokesLookLikeQtsStrokeOfTheWholeOutline) {
    QList<Vec2> walk{{20, 20}};
    for (int i = 1; i < 90; ++i) {
        walk.append(walk.back() + Vec2{i % 7 == 0 ? -9.0 : 4.0, (i / 10) % 2 == 0 ? 7.0 : -3.5});
    }
    QList<Vec2> ring;
    for (int i = 0; i < 60; ++i) {
        const double a = i * 6.283185307179586 / 60;
        ring.append({200 + (60 + (i % 2) * 9) * std::cos(a), 150 + 110 * std::sin(a)});
    }
    QList<Vec2> star;
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2 * 6.283185307179586 / 5;
        star.append({210 + 130 * std::sin(a), 160 + 120 * std::cos(a)});
    }
    const struct Case {
        const char* name;
        Markup markup;
        bool closed;
        QList<Vec2> points;
    } cases[] = {
        {"pen", markupOf(MarkupKind::pen, MarkupGeometry::Stroke{walk}), false, walk},
        {"wide pen seen through", markupOf(MarkupKind::pen, MarkupGeometry::Stroke{walk},
                                           [](MarkupStyle& s) {
                                               s.lineWidth = 9;
                                               s.opacity = 0.5;
                                           }),
         false, walk},
        {"filled ring", markupOf(MarkupKind::polygon, MarkupGeometry::Path{ring, true},
                                 [](MarkupStyle& s) { s.fill = RGBA{0.2, 0.6, 1, 0.5}; }),
         true, ring},
        {"open ring", markupOf(MarkupKind::polygon, MarkupGeometry::Path{ring, true},
                               [](MarkupStyle& s) {
                                   s.fill.reset();
                                   s.lineWidth = 3;
                               }),
         true, ring},
        // Filled by winding: the star's middle, wound twice, is filled once.
        {"star filled under a clear outline", markupOf(MarkupKind::polygon, MarkupGeometry::Path{star, true},
                                                       [](MarkupStyle& s) {
                                                           s.fill = RGBA{0.9, 0.5, 0.1, 0.7};
                                                           s.stroke = RGBA::clear;
                                                       }),
         true, star},
    };
    for (const Case& c : cases) {
        for (const double rotation : {0.0, 30.0}) {
            for (const double zoom : {1.0, 150.0 / 72.0, 5.0}) {
                for (const bool clipped : {false, true}) {
                    const std::string context = std::string(c.name) + " turned " + std::to_string(rotation) + " at " +
                                                std::to_string(zoom) + (clipped ? " clipped" : "");
                    Markup m = c.markup;
                    m.rotationDegrees = rotation;
                    const QSize size(int(420 * zoom), int(320 * zoom));
                    const QTransform page(zoom, 0, 0, -zoom, 0, size.height());
                    const QRect clip(3, int(17 * zoom), size.width() - 9, int(250 * zoom));
                    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
                    drawn.fill(Qt::white);
                    {
                        QPainter painter(&drawn);
                        painter.setClipRect(clip);
                        painter.setClipping(clipped);
                        painter.setTransform(page);
                        kestrin::MarkupDrawing::draw(m, std::nullopt, painter);
                }
                QImage whole(size, QImage::Format_ARGB32_Premultiplied);
                whole.fill(Qt::white);
                {
                    QPainter painter(&whole);
                    painter.setClipRect(clip);
                    painter.setClipping(clipped);
                    painter.setTransform(page);
                    painter.setRenderHint(QPainter::Antialiasing, true);
                    painter.setOpacity(m.style.opacity);
                    const Vec2 centre = m.bounds().center();
                    painter.translate(centre.x, centre.y);
                    painter.rotate(rotation);
                    painter.translate(-centre.x, -centre.y);
                    QPainterPath path;
                    path.setFillRule(Qt::WindingFill);
                    path.moveTo(c.points.front().x, c.points.front().y);
                    for (qsizetype i = 1; i < c.points.size(); ++i) {
                        path.lineTo(c.points[i].x, c.points[i].y);
                    }
                    if (c.closed) {
                        path.closeSubpath();
                    }
                    const RGBA& s = m.style.stroke;
                    const QPen pen(QColor::fromRgbF(float(s.r), float(s.g), float(s.b), float(s.a)), m.style.lineWidth,
                                   Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                    if (m.style.fill) {
                        const RGBA& f = *m.style.fill;
                        painter.fillPath(path, QColor::fromRgbF(float(f.r), float(f.g), float(f.b), float(f.a)));
                    }
                    painter.strokePath(path, pen);
                }
                // At one pixel per point the pens are two or three pixels wide.
                expectSameStroke(drawn, whole, qRgba(255, 255, 255, 255), context, zoom < 2 ? 30 : 100);
                }
            }
        }
    }
}

// A stroke drawn again reuses the coverage its first drawing gave; the colour, the opacity and
// what lies under it are the new drawing's own, so the second drawing must be the first one's
// pixel for pixel, and both must look like a whole stroke by Qt.
TEST(MarkupDrawing, RedrawnStrokesMatchTheFirstDrawingInAnyColour) {
    QList<Vec2> walk{{30, 40}};
    for (int i = 1; i < 40; ++i) {
        walk.append(walk.back() + Vec2{6.0, i % 3 == 0 ? -11.0 : 8.0});
    }
    const struct Look {
        RGBA stroke;
        double opacity;
        QColor under;
    } looks[] = {
        {RGBA{0.9, 0.1, 0.1, 1}, 1, Qt::white},
        {RGBA{0.1, 0.3, 0.9, 1}, 0.5, QColor(250, 240, 200)},
        {RGBA{0.2, 0.7, 0.2, 0.6}, 0.8, QColor(30, 30, 30, 200)},
    };
    const double zoom = 150.0 / 72.0;
    const QSize size(int(300 * zoom), int(300 * zoom));
    const QTransform page(zoom, 0, 0, -zoom, 0, size.height());
    QList<QImage> firstDrawings;
    for (int round = 0; round < 2; ++round) {
        for (const Look& look : looks) {
            SCOPED_TRACE("round " + std::to_string(round) + " opacity " + std::to_string(look.opacity));
            const Markup m = markupOf(MarkupKind::pen, MarkupGeometry::Stroke{walk}, [&](MarkupStyle& s) {
                s.stroke = look.stroke;
                s.opacity = look.opacity;
                s.lineWidth = 3;
            });
            QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
            drawn.fill(look.under);
            QImage whole = drawn;
            {
                QPainter painter(&drawn);
                painter.setTransform(page);
                kestrin::MarkupDrawing::draw(m, std::nullopt, painter);
            }
            {
                QPainter painter(&whole);
                painter.setTransform(page);
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.setOpacity(look.opacity);
                QPainterPath path;
                path.moveTo(walk.front().x, walk.front().y);
                for (qsizetype i = 1; i < walk.size(); ++i) {
                    path.lineTo(walk[i].x, walk[i].y);
                }
                const RGBA& s = look.stroke;
                painter.strokePath(path, QPen(QColor::fromRgbF(float(s.r), float(s.g), float(s.b), float(s.a)), 3,
                                              Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            }
            const QRgb under = whole.convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
            expectSameStroke(drawn, whole, under, "opacity " + std::to_string(look.opacity));
            if (round == 0) {
                firstDrawings.append(drawn);
            } else {
                ASSERT_EQ(drawn, firstDrawings[&look - looks]);
            }
        }
    }
}

// Laid out text is kept per thread and reused whatever the scale: after a thread has drawn a text,
// drawing its edited text, another font, size, alignment or box, or the same text at another scale
// or on a device of another resolution, must look exactly as it does on a thread that never drew
// anything before.
TEST(MarkupDrawing, KeptTextLayoutsNeverStandInForAnotherText) {
    struct Variant {
        const char* name;
        Markup markup;
        double zoom;
        int dotsPerMeter;
    };
    auto textBox = [&](const QString& text, const StyleEdit& edit = {}, Rect2 r = {20, 30, 150, 90}) {
        return markupOf(MarkupKind::textBox, MarkupGeometry::Text{r, text, std::nullopt}, edit);
    };
    auto length = [](const QString& display) {
        Markup m = markupOf(MarkupKind::length, MarkupGeometry::Line{{30, 40}, {180, 60}});
        m.measurement = MeasurementValue{MeasurementKind::length, 150, 150, std::nullopt, false, display};
        return m;
    };
    const QString words = QStringLiteral("Verify dimension on site before ordering steel");
    const int screen = 3780; // 96 dpi
    const QList<Variant> variants{
        {"the text", textBox(words), 2, screen},
        {"the text edited", textBox(QStringLiteral("Verify dimension on site before ordering")), 2, screen},
        {"another font", textBox(words, [](MarkupStyle& s) { s.fontName = QStringLiteral("Times-Roman"); }), 2, screen},
        {"another size", textBox(words, [](MarkupStyle& s) { s.fontSize = 9; }), 2, screen},
        {"centred", textBox(words, [](MarkupStyle& s) { s.textAlignment = MarkupTextAlignment::center; }), 2, screen},
        {"a narrower box", textBox(words, {}, {20, 30, 90, 90}), 2, screen},
        {"a shorter box", textBox(words, {}, {20, 30, 150, 30}), 2, screen},
        {"the text at another scale", textBox(words), 3.5, screen},
        {"the text on a finer device", textBox(words), 2, 11811},
        {"a caption", length(QStringLiteral("12' 6\"")), 2, screen},
        {"the caption edited", length(QStringLiteral("12' 7\"")), 2, screen},
        {"a count", markupOf(MarkupKind::count, MarkupGeometry::Count{{100, 80}, 12}), 2, screen},
        {"the next count", markupOf(MarkupKind::count, MarkupGeometry::Count{{100, 80}, 13}), 2, screen},
    };
    auto drawn = [](const Variant& v) {
        QImage image(int(200 * v.zoom), int(140 * v.zoom), QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(v.dotsPerMeter);
        image.setDotsPerMeterY(v.dotsPerMeter);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setTransform(QTransform(v.zoom, 0, 0, -v.zoom, 0, image.height()));
        kestrin::MarkupDrawing::draw(v.markup, std::nullopt, painter);
        return image;
    };
    for (int round = 0; round < 2; ++round) {
        for (const Variant& v : variants) {
            SCOPED_TRACE(v.name);
            const QImage here = drawn(v);
            QImage fresh;
            QThread* thread = QThread::create([&] { fresh = drawn(v); });
            thread->start();
            thread->wait();
            delete thread;
            EXPECT_EQ(here, fresh);
        }
    }
}

// Ellipses and count markers go through the edge coverage on the curves Qt itself would fill:
// its four-curve ellipse, its stroker's offsets of them and its flattening. They must land on
// the pixels QPainter::drawEllipse gives to within a few levels: round, turned, very flat,
// thin and upright, smaller than the pen, filled and seen through, at several zooms, and
// drawn tile by tile as the view draws them. An exact ring (some 4% wider than Qt's), a
// coarser flattening or a dropped offset split shows here as tens of levels.
TEST(MarkupDrawing, EllipsesLandOnQtsPixels) {
    auto styled = [](double width, std::optional<RGBA> fill = std::nullopt, double opacity = 1) {
        return [=](MarkupStyle& s) {
            s.lineWidth = width;
            s.fill = fill;
            s.opacity = opacity;
        };
    };
    Markup turned = markupOf(MarkupKind::ellipse, MarkupGeometry::Ellipse{{40, 120, 113, 70}}, styled(2));
    turned.rotationDegrees = 30;
    Markup count = markupOf(MarkupKind::count, MarkupGeometry::Count{{250, 60}, 7});
    count.style.fontSize = 0; // the marker alone
    const QList<Markup> markups{
        markupOf(MarkupKind::ellipse, MarkupGeometry::Ellipse{{20, 20, 160, 90}}, styled(2)),
        turned,
        markupOf(MarkupKind::ellipse, MarkupGeometry::Ellipse{{200, 150, 190, 3}}, styled(2)),
        markupOf(MarkupKind::ellipse, MarkupGeometry::Ellipse{{380, 20, 5, 150}}, styled(3)),
        markupOf(MarkupKind::ellipse, MarkupGeometry::Ellipse{{300, 200, 3, 2}}, styled(2)),
        markupOf(MarkupKind::ellipse, MarkupGeometry::Ellipse{{210, 190, 150, 110}},
                 styled(4, RGBA{0.2, 0.6, 1, 0.5}, 0.7)),
        count,
    };
    auto qtDrawing = [](const Markup& m, QPainter& painter) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setOpacity(m.style.opacity);
        const Vec2 centre = m.bounds().center();
        painter.translate(centre.x, centre.y);
        painter.rotate(m.rotationDegrees);
        painter.translate(-centre.x, -centre.y);
        auto qcolor = [](const RGBA& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); };
        if (const auto* count = m.geometry.as<MarkupGeometry::Count>()) {
            const QRectF marker(count->at.x - 11, count->at.y - 11, 22, 22);
            painter.setPen(Qt::NoPen);
            painter.setBrush(qcolor(*m.style.fill));
            painter.drawEllipse(marker);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(qcolor(m.style.stroke), std::max(1.0, m.style.lineWidth), Qt::SolidLine, Qt::RoundCap,
                                Qt::RoundJoin));
            painter.drawEllipse(marker);
        } else {
            const Rect2& r = m.geometry.as<MarkupGeometry::Ellipse>()->rect;
            painter.setPen(QPen(qcolor(m.style.stroke), m.style.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(m.style.fill ? QBrush(qcolor(*m.style.fill)) : QBrush(Qt::NoBrush));
            painter.drawEllipse(QRectF(r.x, r.y, r.width, r.height));
        }
        painter.restore();
    };
    auto worstLevel = [](const QImage& a, const QImage& b) {
        int worst = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = pa[x];
                const QRgb q = pb[x];
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            }
        }
        return worst;
    };
    for (const double zoom : {1.0, 150.0 / 72.0, 5.0}) {
        const QSize size(int(420 * zoom), int(320 * zoom));
        const QTransform page(zoom, 0, 0, -zoom, 0, size.height());
        for (const Markup& m : markups) {
            SCOPED_TRACE(ostrel::name(m.kind).toStdString() + " at " + std::to_string(zoom) + " from (" +
                         std::to_string(m.bounds().x) + ", " + std::to_string(m.bounds().y) + ")");
            QImage blank(size, QImage::Format_ARGB32_Premultiplied);
            blank.fill(Qt::white);
            QImage drawn = blank;
            QImage qt = blank;
            {
                QPainter painter(&drawn);
                painter.setTransform(page);
                kestrin::MarkupDrawing::draw(m, std::nullopt, painter);
            }
            {
                QPainter painter(&qt);
                painter.setTransform(page);
                qtDrawing(m, painter);
            }
            ASSERT_NE(drawn, blank) << "nothing drawn";
            EXPECT_LE(worstLevel(drawn, qt), 8);
        }
    }

    // Tile by tile at 150 dpi, the cuts off the strips of rows, one a pixel from the next.
    const auto [whole, tiled] = drawnWholeAndTiled(markups, 150.0 / 72.0, {211, 212, 530}, {97, 98, 401});
    EXPECT_LE(worstLevel(whole, tiled), 2);
}

// Rows that cross only a rectangle's upright sides are gathered once and repeated down the
// rectangle: every row must still be its own exact coverage. A filled box holds its area to the
// level in every pixel, top and bottom rows included, across strips of rows; a stroked one holds
// the area of its sides' bands in every row between the corners, and looks like Qt's stroke.
TEST(MarkupDrawing, RectanglesKeepTheirExactCoverageInEveryRow) {
    const struct Case {
        const char* name;
        double zoom;
        Rect2 rect;
        double width;
    } cases[] = {
        {"at 150 dpi", 150.0 / 72.0, {20.3, 17.45, 81.7, 133.2}, 1},
        {"five times", 5, {10.13, 12.71, 31.6, 70.35}, 2.5},
        {"a sliver", 4, {30.05, 20.6, 0.3, 90.2}, 1},
    };
    // The share of [from, to) within [low, high).
    auto overlap = [](double from, double to, double low, double high) {
        return std::max(0.0, std::min(to, high) - std::max(from, low));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize size(int(std::ceil(160 * c.zoom)), int(std::ceil(180 * c.zoom)));
        const QTransform page(c.zoom, 0, 0, -c.zoom, 0, size.height());
        const double left = c.rect.minX() * c.zoom;
        const double right = c.rect.maxX() * c.zoom;
        const double top = size.height() - c.rect.maxY() * c.zoom;
        const double bottom = size.height() - c.rect.minY() * c.zoom;
        auto drawn = [&](const Markup& m) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setTransform(page);
            kestrin::MarkupDrawing::draw(m, std::nullopt, painter);
            painter.end();
            return image;
        };

        const QImage filled = drawn(markupOf(MarkupKind::rectangle, MarkupGeometry::Rectangle{c.rect}, [](MarkupStyle& s) {
            s.lineWidth = 0;
            s.fill = RGBA{0, 0, 0, 1};
        }));
        int worstFill = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const double area = overlap(x, x + 1, left, right) * overlap(y, y + 1, top, bottom);
                const int expected = int(std::min(area * 256, 255.0));
                worstFill = std::max(worstFill, std::abs(qAlpha(filled.pixel(x, y)) - expected));
            }
        }
        EXPECT_LE(worstFill, 1);

        const QImage stroked = drawn(markupOf(MarkupKind::rectangle, MarkupGeometry::Rectangle{c.rect}, [&](MarkupStyle& s) {
            s.lineWidth = c.width;
            s.fill.reset();
            s.stroke = RGBA{0, 0, 0, 1};
        }));
        const double r = c.width / 2 * c.zoom;
        int worstSide = 0;
        int rows = 0;
        for (int y = int(std::ceil(top + r)); y + 1 <= int(std::floor(bottom - r)); ++y, ++rows) {
            for (int x = 0; x < size.width(); ++x) {
                // Both bands, their overlap counted once, as a narrow box's sides run together.
                const double a = overlap(x, x + 1, left - r, right + r);
                const double hole = overlap(x, x + 1, left + r, right - r);
                const int expected = int(std::min((a - hole) * 256, 255.0));
                worstSide = std::max(worstSide, std::abs(qAlpha(stroked.pixel(x, y)) - expected));
            }
        }
        EXPECT_GT(rows, 50);
        EXPECT_LE(worstSide, 1);

        QImage qt(size, QImage::Format_ARGB32_Premultiplied);
        qt.fill(Qt::transparent);
        {
            QPainter painter(&qt);
            painter.setTransform(page);
            painter.setRenderHint(QPainter::Antialiasing, true);
            QPainterPath path;
            path.addPolygon(QRectF(c.rect.x, c.rect.y, c.rect.width, c.rect.height));
            path.closeSubpath();
            painter.strokePath(path, QPen(Qt::black, c.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        expectSameStroke(stroked, qt, qRgba(0, 0, 0, 0), c.name);
    }
}

// A measurement's tag is drawn through the edge coverage where Qt would fill its border's
// outline, and by Qt otherwise. Drawn with a clip, where Qt draws everything, the same tag must
// land on the same pixels: thin and thick borders, turned, seen through, dashed, and shifted by
// a tile's offset. A border a pixel off, too wide, filled or without its dashes shows here, and
// so does the corner Qt's stroker winds twice when that is left out (16 levels at five times).
TEST(MarkupDrawing, CaptionTagsLandOnQtsPixels) {
    auto length = [](double rotation, double opacity, MarkupStrokePattern pattern) {
        Markup m = markupOf(MarkupKind::length, MarkupGeometry::Line{{30, 40}, {150, 70}}, [&](MarkupStyle& s) {
            s.stroke = RGBA::clear; // the tag alone
            s.opacity = opacity;
            s.pattern = pattern;
        });
        m.rotationDegrees = rotation;
        m.measurement = MeasurementValue{MeasurementKind::length, 120, 120, std::nullopt, false, QStringLiteral("12' 6 3/4\"")};
        return m;
    };
    const struct Case {
        const char* name;
        Markup markup;
    } cases[] = {
        {"upright", length(0, 1, MarkupStrokePattern::solid)},
        {"turned", length(30, 1, MarkupStrokePattern::solid)},
        {"seen through", length(0, 0.5, MarkupStrokePattern::solid)},
        {"dashed", length(0, 1, MarkupStrokePattern::dashed)},
    };
    for (const Case& c : cases) {
        // 0.5 and 1 pixel borders are Qt's hairlines; 150 dpi's is just over a pixel.
        for (const double zoom : {1.0, 150.0 / 72.0, 2.0, 2.5, 3.0, 5.0}) {
            for (const QPointF tile : {QPointF(0, 0), QPointF(-37, -41), QPointF(-0.4, -0.7)}) {
                const std::string context = std::string(c.name) + " at " + std::to_string(zoom) + " shifted by (" +
                                            std::to_string(tile.x()) + ", " + std::to_string(tile.y()) + ")";
                const QSize size(int(200 * zoom), int(120 * zoom));
                const QTransform page =
                    QTransform(zoom, 0, 0, -zoom, 0, size.height()) * QTransform::fromTranslate(tile.x(), tile.y());
                auto drawn = [&](bool clipped) {
                    QImage image(size, QImage::Format_ARGB32_Premultiplied);
                    image.fill(QColor(40, 80, 160));
                    QPainter painter(&image);
                    if (clipped) {
                        painter.setClipRect(image.rect());
                    }
                    painter.setTransform(page);
                    kestrin::MarkupDrawing::draw(c.markup, std::nullopt, painter);
                    painter.end();
                    return image;
                };
                const QImage ours = drawn(false);
                const QImage qt = drawn(true);
                int worst = 0;
                for (int y = 0; y < size.height(); ++y) {
                    for (int x = 0; x < size.width(); ++x) {
                        const QRgb a = ours.pixel(x, y);
                        const QRgb b = qt.pixel(x, y);
                        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                                std::abs(qBlue(a) - qBlue(b))});
                        worst = std::max(worst, d);
                    }
                }
                EXPECT_LE(worst, 6) << context;
            }
        }
    }
}

// A page drawn tile by tile, as the view draws it, must put together into the page drawn whole:
// no seam where a tile, a strip of rows or a block of columns ends, and strokes and fills running
// far off a tile (one of them a hundred thousand pixels each way) still cover what lies inside it. The
// whole page must also look like Qt's strokes of the same outlines, wide pens' solid middles
// included.
TEST(MarkupDrawing, TilesOfAPagePutTogetherIntoThePageDrawnWhole) {
    QList<Vec2> walk{{10, 20}};
    for (int i = 1; i < 70; ++i) {
        walk.append(walk.back() + Vec2{i % 5 == 0 ? -4.0 : 6.5, (i / 8) % 2 == 0 ? 9.0 : -7.0});
    }
    QList<Vec2> ring;
    for (int i = 0; i < 40; ++i) {
        const double a = i * 6.283185307179586 / 40;
        ring.append({250 + (70 + (i % 2) * 12) * std::cos(a), 170 + 120 * std::sin(a)});
    }
    const QList<Vec2> wide{{40, 280}, {180, 250}, {120, 120}, {390, 60}};
    const QList<Vec2> far{{-20000, 30}, {20000, 95}};
    const struct Stroke {
        QList<Vec2> points;
        bool closed;
        double width;
        std::optional<RGBA> fill;
    } strokes[] = {{walk, false, 3, {}}, {ring, true, 2, RGBA{0.2, 0.6, 1, 0.5}}, {wide, false, 14, {}}, {far, false, 4, {}}};
    QList<Markup> markups;
    for (const Stroke& stroke : strokes) {
        markups.append(markupOf(stroke.closed ? MarkupKind::polygon : MarkupKind::pen,
                                stroke.closed ? MarkupGeometry{MarkupGeometry::Path{stroke.points, true}}
                                              : MarkupGeometry{MarkupGeometry::Stroke{stroke.points}},
                                [&](MarkupStyle& s) {
                                    s.lineWidth = stroke.width;
                                    s.fill = stroke.fill;
                                }));
    }
    const double zoom = 3;
    const QSize size(int(420 * zoom), int(320 * zoom));
    const QTransform page(zoom, 0, 0, -zoom, 0, size.height());
    // Cuts off the grid of strips and blocks, one a single pixel from the next.
    const auto [whole, tiled] = drawnWholeAndTiled(markups, zoom, {333, 334, 701}, {257, 600, 601});
    int worst = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = whole.pixel(x, y);
            const QRgb b = tiled.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            worst = std::max(worst, d);
            ASSERT_LE(d, 2) << "at (" << x << ", " << y << ")";
        }
    }

    QImage qt(size, QImage::Format_ARGB32_Premultiplied);
    qt.fill(Qt::white);
    {
        QPainter painter(&qt);
        painter.setTransform(page);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const Stroke& stroke : strokes) {
            QPainterPath path;
            path.moveTo(stroke.points.front().x, stroke.points.front().y);
            for (qsizetype i = 1; i < stroke.points.size(); ++i) {
                path.lineTo(stroke.points[i].x, stroke.points[i].y);
            }
            if (stroke.closed) {
                path.closeSubpath();
            }
            if (stroke.fill) {
                const RGBA& f = *stroke.fill;
                painter.fillPath(path, QColor::fromRgbF(float(f.r), float(f.g), float(f.b), float(f.a)));
            }
            const RGBA& c = markups.front().style.stroke;
            painter.strokePath(path, QPen(QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)),
                                          stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    }
    expectSameStroke(whole, qt, qRgba(255, 255, 255, 255), "whole page");
}

TEST(MarkupDrawing, NonFiniteValuesFromFilesDrawWithoutFaults) {
    // Stored markups are read without range checks; none of these may crash or hang.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    QList<Markup> markups;
    for (double bad : {nan, inf, -inf, 1e300}) {
        markups.append(markupOf(MarkupKind::rectangle, MarkupGeometry::Rectangle{{10, 10, 50, 50}}, [bad](MarkupStyle& s) {
            s.lineWidth = bad;
            s.opacity = bad;
            s.pattern = MarkupStrokePattern::dashed;
            s.cloudIntensity = bad;
        }));
        markups.append(markupOf(MarkupKind::textBox, MarkupGeometry::Text{{10, 10, bad, 50}, QStringLiteral("Text"), std::nullopt},
                                [bad](MarkupStyle& s) { s.fontSize = bad; }));
        markups.append(markupOf(MarkupKind::textBox, MarkupGeometry::Text{{10, 10, 80, bad}, QStringLiteral("Text"), std::nullopt}));
        markups.append(markupOf(MarkupKind::count, MarkupGeometry::Count{{50, 50}, 7}, [bad](MarkupStyle& s) {
            s.fontSize = bad;
            s.lineWidth = bad;
        }));
        markups.append(markupOf(MarkupKind::arrow, MarkupGeometry::Line{{10, 10}, {bad, 60}}));
        markups.append(markupOf(MarkupKind::callout, MarkupGeometry::Text{{40, 40, 30, 20}, QStringLiteral("T"), Vec2{5, 5}},
                                [bad](MarkupStyle& s) { s.lineWidth = bad; }));
        Markup rotated = markupOf(MarkupKind::ellipse, MarkupGeometry::Ellipse{{10, 10, 50, 30}});
        rotated.rotationDegrees = bad;
        markups.append(rotated);
        Markup cloudy = markupOf(MarkupKind::polygon, MarkupGeometry::Path{{{0, 0}, {bad, 0}, {30, 40}}, true},
                                 [](MarkupStyle& s) { s.pattern = MarkupStrokePattern::cloud; });
        markups.append(cloudy);
    }
    // Points a hair apart, so close that the square of their distance is zero.
    markups.append(markupOf(MarkupKind::pen, MarkupGeometry::Stroke{{{0, 50}, {1e-310, 50}, {40, 80}, {0, 50 + 1e-310}}},
                            [](MarkupStyle& s) { s.lineWidth = 4; }));
    MarkupPage page(100, 100);
    for (const Markup& markup : markups) {
        page.draw(markup);
    }
    EXPECT_TRUE(page.inked(20, 65));
    // A callout whose width is not a number still gets its 12-point head at the tip.
    MarkupPage callout(100, 100);
    callout.draw(markupOf(MarkupKind::callout, MarkupGeometry::Text{{40, 40, 30, 20}, QString(), Vec2{5, 5}},
                          [](MarkupStyle& s) { s.lineWidth = std::numeric_limits<double>::quiet_NaN(); }));
    const Vec2 along = (Vec2{40, 40} - Vec2{5, 5}).normalized();
    EXPECT_TRUE(callout.inked(5 + along.x * 8, 5 + along.y * 8));
}

// Points of a path that stay beyond one side of the image are cut before Qt sees the path, which
// must not change a pixel: Qt draws the whole path and the cut one into equal images.
TEST(MarkupDrawing, PathsCutShortOffTheImageDrawTheSamePixels) {
    using kestrin::EdgeCoverage::ImageFit;
    // A zigzag that leaves the image to the right and comes back, again and again.
    QList<Vec2> zigzag;
    for (int i = 0; i < 40; ++i) {
        zigzag.append({i % 10 < 2 ? 20.0 + i : 5e5 + i * 1000.0, 10.0 + 2 * i});
    }
    // A ring of points far around the image, wound twice: its fill covers every pixel.
    QList<Vec2> around;
    for (int turn = 0; turn < 2; ++turn) {
        for (int i = 0; i < 64; ++i) {
            const double a = i * 6.283185307179586 / 64;
            around.append({60 + 4e4 * std::cos(a), 45 + 4e4 * std::sin(a)});
        }
    }
    // Runs beyond the left, the top and the bottom, with a sharp turn close to each side.
    QList<Vec2> sides{{30, 30}};
    for (int i = 0; i < 12; ++i) {
        sides.append({-3 - i * 50.0, 30.0 + i});
    }
    sides.append({-1.5, 40});
    for (int i = 0; i < 12; ++i) {
        sides.append({40.0 + i, -2 - i * 70.0});
    }
    sides.append({70, 95});
    for (int i = 0; i < 12; ++i) {
        sides.append({80.0 - i, 1e6 + i});
    }
    sides.append({100, 60});
    QList<Vec2> beyond;
    for (int i = 0; i < 20; ++i) {
        beyond.append({200 + i * 3.0, i % 2 ? -50.0 : 300.0});
    }
    const QPen round(QColor(20, 40, 200, 160), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPen mitred(QColor(200, 40, 20), 2.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    mitred.setMiterLimit(6);
    QPen dashed = round;
    dashed.setStyle(Qt::DashLine);
    const QBrush fill(QColor(10, 160, 60, 120));
    const struct Case {
        const char* name;
        QList<Vec2> points;
        bool closed;
        std::optional<QPen> pen;
        std::optional<QBrush> brush;
        ImageFit fit;
    } cases[] = {
        {"zigzag, round pen", zigzag, false, round, std::nullopt, ImageFit::trimmed},
        {"zigzag, mitred pen", zigzag, false, mitred, std::nullopt, ImageFit::trimmed},
        {"zigzag, dashed pen", zigzag, false, dashed, std::nullopt, ImageFit::whole},
        {"zigzag filled and stroked", zigzag, true, round, fill, ImageFit::trimmed},
        {"ring around the image, filled", around, true, std::nullopt, fill, ImageFit::trimmed},
        {"ring around the image, stroked", around, true, mitred, std::nullopt, ImageFit::trimmed},
        {"runs beyond three sides", sides, false, mitred, std::nullopt, ImageFit::trimmed},
        {"runs beyond three sides, filled", sides, true, round, fill, ImageFit::trimmed},
        {"wholly beyond the right", beyond, false, round, fill, ImageFit::none},
    };
    for (const Case& c : cases) {
        for (const double zoom : {1.0, 2.5}) {
            const std::string context = std::string(c.name) + " at " + std::to_string(zoom);
            const QSize size(int(120 * zoom), int(90 * zoom));
            const auto draw = [&](std::span<const Vec2> points) {
                QImage image(size, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.setTransform(QTransform::fromScale(zoom, zoom));
                const QPainterPath path = kestrin::EdgeCoverage::windingPath(points, c.closed);
                if (c.brush) {
                    painter.fillPath(path, *c.brush);
                }
                if (c.pen) {
                    painter.strokePath(path, *c.pen);
                }
                return image;
            };
            const QImage whole = draw(c.points);
            QImage probe(size, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&probe);
            painter.setTransform(QTransform::fromScale(zoom, zoom));
            std::vector<Vec2> kept;
            const ImageFit fit = kestrin::EdgeCoverage::fitToImage(painter, c.points, c.pen, kept);
            EXPECT_EQ(fit, c.fit) << context;
            if (fit == ImageFit::trimmed) {
                EXPECT_LT(kept.size(), std::size_t(c.points.size()) / 2) << context;
                EXPECT_EQ(draw(kept), whole) << context;
            }
            if (fit == ImageFit::none) {
                QImage blank(size, QImage::Format_ARGB32_Premultiplied);
                blank.fill(Qt::white);
                EXPECT_EQ(whole, blank) << context;
            }
        }
    }
}

// A pen wide enough to paint the whole image paints it at once, with Qt's pixels; Qt itself takes
// seconds over a long path with an absurd width read from a file.
TEST(MarkupDrawing, AStrokeThatCoversTheImagePaintsItWhole) {
    const QList<Vec2> inside{{60, 45}, {70, 50}, {80, 40}};
    const QList<Vec2> farOff{{5000, 5000}, {5010, 5000}};
    const QColor translucent(20, 40, 200, 160);
    const auto pen = [&](double width, Qt::PenStyle style = Qt::SolidLine, Qt::PenCapStyle cap = Qt::RoundCap) {
        return QPen(translucent, width, style, cap, Qt::RoundJoin);
    };
    const struct Case {
        const char* name;
        QList<Vec2> points;
        QPen pen;
        QTransform world;
        bool covers;
    } cases[] = {
        {"wide pen", inside, pen(400), QTransform(), true},
        {"just too narrow", inside, pen(150), QTransform(), false},
        {"rotated and zoomed", inside, pen(200), QTransform().rotate(30).scale(2.5, 2.5), true},
        {"squeezed to a line", inside, pen(400), QTransform::fromScale(1, 0.01), false},
        {"far from the image", farOff, pen(400), QTransform(), false},
        {"far, wider still", farOff, pen(20000), QTransform(), true},
        {"dashed", inside, pen(400, Qt::DashLine), QTransform(), false},
        {"square caps", inside, pen(400, Qt::SolidLine, Qt::SquareCap), QTransform(), false},
    };
    const QSize size(120, 90);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto blank = [&] {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            return image;
        };
        QImage ours = blank();
        QPainter painter(&ours);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setTransform(c.world);
        EXPECT_EQ(kestrin::EdgeCoverage::strokeCoversImage(painter, c.points, c.pen), c.covers);
        if (!c.covers) {
            continue;
        }
        kestrin::EdgeCoverage::coverImage(painter, c.pen.brush());
        EXPECT_EQ(painter.transform(), c.world);
        painter.end();
        QImage qts = blank();
        QPainter reference(&qts);
        reference.setRenderHint(QPainter::Antialiasing, true);
        reference.setTransform(c.world);
        reference.strokePath(kestrin::EdgeCoverage::windingPath(c.points, false), c.pen);
        reference.end();
        EXPECT_EQ(ours, qts);
    }
}

namespace {

// A closed star of `count` points about (306, 396), its radii drawn from a fixed sequence.
QList<Vec2> starPoints(int count) {
    QList<Vec2> points;
    points.reserve(count);
    unsigned state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        const double r = 50 + 250 * double((state >> 8) & 0xffff) / 65535.0;
        const double a = 6.283185307179586 * 50.0 * i / count;
        points.append({306 + r * std::cos(a), 396 + r * std::sin(a)});
    }
    return points;
}

// The time a thread has run, by its CPU clock; absent once the thread has ended.
std::optional<std::chrono::microseconds> threadTime(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) {
        return std::nullopt;
    }
    return std::chrono::seconds(now.tv_sec) + std::chrono::microseconds(now.tv_nsec / 1000);
}

// Draws at 800 % into a tile across the middle of a letter page.
bool drawAt800(const Markup& markup, QImage& image, const std::atomic<bool>& cancelled) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setTransform(QTransform(8, 0, 0, -8, -1024, 792 * 8 - 3072));
    return kestrin::MarkupDrawing::draw(markup, std::nullopt, painter, cancelled);
}

} // namespace

// A polygon of a million points takes long to draw at 800 %, by the edge coverage (a wide pen)
// or by Qt (a hairline): called off a tenth of a second in, the drawing stops within a few
// milliseconds of its own work. What is bounded is the time the drawing thread runs after the
// cancel, not the wall-clock time, which on a loaded machine also counts the thread waiting for
// a processor; the bound leaves room for the sanitizers. Before, such a drawing ran for minutes.
TEST(MarkupDrawing, ACancelledDrawingStopsInsideAPathOfAMillionPoints) {
    using namespace std::chrono;
    const QList<Vec2> star = starPoints(1000000);
    for (const double width : {3.0, 0.1}) {
        const Markup markup = markupOf(MarkupKind::polygon, MarkupGeometry::Path{star, true}, [&](MarkupStyle& s) {
            s.lineWidth = width;
            s.fill.reset();
            s.opacity = 1;
        });
        std::atomic<bool> cancelled{false};
        std::promise<clockid_t> clock;
        std::future<clockid_t> drawingClock = clock.get_future();
        // Whether the drawing was whole, and the time its thread had run when it returned.
        std::future<std::pair<bool, microseconds>> drawing = std::async(std::launch::async, [&] {
            clockid_t own{};
            pthread_getcpuclockid(pthread_self(), &own);
            clock.set_value(own);
            QImage image(2048, 512, QImage::Format_ARGB32_Premultiplied);
            const bool whole = drawAt800(markup, image, cancelled);
            return std::pair{whole, threadTime(own).value_or(microseconds::max())};
        });
        if (drawing.wait_for(milliseconds(100)) == std::future_status::ready) {
            continue; // done before the cancel: nothing left to stop
        }
        const std::optional<microseconds> ranBefore = threadTime(drawingClock.get());
        cancelled = true;
        const auto [whole, ranAfter] = drawing.get();
        if (!ranBefore) {
            continue; // its thread ended just before the cancel
        }
        EXPECT_FALSE(whole) << width;
        EXPECT_LT(ranAfter - *ranBefore, milliseconds(300)) << width;
        std::printf("pen %.1f: cancel answered after %lld ms of the drawing thread's time\n", width,
                    (long long)duration_cast<milliseconds>(ranAfter - *ranBefore).count());
    }
}

// What a drawing called off had made on the way is not kept: the next drawing of the same
// markup is whole, the same as one that was never called off.
TEST(MarkupDrawing, NothingACancelledDrawingMadeIsKept) {
    const Markup markup = markupOf(MarkupKind::polygon, MarkupGeometry::Path{starPoints(20000), true},
                                   [](MarkupStyle& s) { s.lineWidth = 3; });
    const std::atomic<bool> off{true};
    const std::atomic<bool> on{false};
    QImage cancelledImage(2048, 512, QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(drawAt800(markup, cancelledImage, off));
    QImage after(2048, 512, QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(drawAt800(markup, after, on));
    // A wider image is kept apart from the first: measured afresh, it must show the same.
    QImage fresh(2049, 512, QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(drawAt800(markup, fresh, on));
    EXPECT_EQ(after, fresh.copy(0, 0, 2048, 512));
}
