#include <gtest/gtest.h>

#include "annotations/KestrinMarkupAnnotation.h"
#include "annotations/KindSheet.h"
#include "annotations/MarkupAppearance.h"
#include "annotations/MarkupDrawing.h"
#include "annotations/ReaderComparison.h"
#include "markup/MarkupTransform.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace kestrin;
using namespace ostrel;
using namespace kestrin::testing;

namespace {

// A letter page and a turned one whose media box does not start at the origin, both with a
// light grid as page content; the catalog asks readers to regenerate appearances.
QByteArray twoPageFile() {
    const QByteArray grid = "0.85 G 0.5 w 20 20 m 592 20 l 592 772 l 20 772 l h S\n"
                            "0.9 G 306 20 m 306 772 l S 20 396 m 592 396 l S\n";
    const QByteArray shifted = "1 0 0 1 100 50 cm\n" + grid;
    return pdftest::buildPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /NeedAppearances true >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [100 50 712 842] /Rotate 90 /Contents 6 0 R >>",
        pdftest::stream("", grid),
        pdftest::stream("", shifted),
    });
}

// One markup of every kind, each in its own cell of the sheet, moved onto the page by
// `origin`; with a rotated ellipse and rectangle, dashed and dotted strokes and a highlight
// seen through.
QList<Markup> sheetMarkups(const Vec2& origin) {
    QList<Markup> markups;
    for (const kestrin::testing::SheetCell& cell : kestrin::testing::sheetCells()) {
        Markup m = MarkupTransform::translated(cell.markup, {origin.x + cell.cell.left(), origin.y + cell.cell.top()},
                                               std::nullopt);
        switch (m.kind) {
        case MarkupKind::rectangle:
            m.rotationDegrees = -25;
            break;
        case MarkupKind::polyline:
            m.style.pattern = MarkupStrokePattern::dotted;
            break;
        case MarkupKind::highlight:
            m.style.opacity = 0.4;
            break;
        default:
            break;
        }
        markups.append(m);
    }
    return markups;
}

// A managed annotation with its keys, as the session creates it.
PdfAnnotation addManaged(PdfPage& page, const Markup& m) {
    return KestrinMarkupAnnotation::create(page, m, std::nullopt)->pdfAnnotation();
}

std::optional<std::vector<double>> numbers(const PdfAnnotation& a, const char* key) {
    const std::optional<PdfValue> v = a.value(key);
    return v ? v->toNumbers() : std::nullopt;
}

// The normal appearance form of an annotation, as a reference.
std::optional<PdfValue> normalAppearance(const PdfAnnotation& a) {
    const std::optional<PdfValue> ap = a.value("AP");
    const PdfValue* n = ap ? ap->member("N") : nullptr;
    if (!n || !n->toReference()) {
        return std::nullopt;
    }
    return *n;
}

class MarkupAppearanceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    PdfDocument saveAndReopen(const PdfDocument& doc, const char* name) {
        QString reason;
        EXPECT_TRUE(doc.save(path(name), &reason)) << reason.toStdString();
        std::optional<PdfDocument> reopened = PdfDocument::open(path(name), &reason);
        EXPECT_TRUE(reopened) << reason.toStdString();
        return *reopened;
    }
};

// The user's view: one markup of each kind on a plain and on a turned page, saved, then shown
// by poppler and by MuPDF's own viewer, must look as Kestrin draws it. Set
// KESTRIN_APPEARANCE_IMAGES to a folder to keep the images and the marks of differing pixels.
TEST_F(MarkupAppearanceTest, OtherReadersShowTheMarkupsAsKestrinDrawsThem) {
    PdfDocument doc = *PdfDocument::openData(twoPageFile());
    const Vec2 origins[] = {{0, 0}, {100, 50}};
    QList<Markup> markups[2];
    std::vector<MarkupAppearance::Target> targets;
    for (int p = 0; p < 2; ++p) {
        PdfPage page = *doc.page(p);
        markups[p] = sheetMarkups(origins[p]);
        for (const Markup& m : markups[p]) {
            targets.push_back({page, addManaged(page, m), m, std::nullopt});
        }
    }
    QString reason;
    ASSERT_TRUE(MarkupAppearance::apply(targets, &reason)) << reason.toStdString();
    PdfDocument saved = saveAndReopen(doc, "sheet.pdf");

    const QString keep = qEnvironmentVariable("KESTRIN_APPEARANCE_IMAGES");
    auto keepImage = [&](const QImage& image, const QString& name) {
        if (!keep.isEmpty()) {
            image.save(QDir(keep).filePath(name + QStringLiteral(".png")));
        }
    };
    bool ranAReader = false;
    for (int p = 0; p < 2; ++p) {
        PdfPage page = *saved.page(p);
        QSet<int> ours;
        for (const PdfAnnotation& a : page.annotations()) {
            ours.insert(a.objectNumber());
        }
        ASSERT_EQ(ours.size(), 16);
        const QImage own = kestrinRendering(page, 2, ours, markups[p]); // 144 dpi
        const QString number = QString::number(p + 1);
        keepImage(own, QStringLiteral("page%1-kestrin").arg(number));

        const struct {
            QString name;
            QString program;
            QStringList arguments;
            QString png;
        } readers[] = {
            {QStringLiteral("poppler"), QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"), number, QStringLiteral("-l"), number,
              QStringLiteral("-singlefile"), QStringLiteral("-png"), path("sheet.pdf"), path("poppler")},
             path("poppler.png")},
            {QStringLiteral("mupdf"), QStringLiteral("mutool"),
             {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("144"),
              QStringLiteral("-o"), path("mupdf.png"), path("sheet.pdf"), number},
             path("mupdf.png")},
        };
        for (const auto& reader : readers) {
            if (!run(reader.program, reader.arguments)) {
                continue;
            }
            ranAReader = true;
            const std::string context = reader.name.toStdString() + " page " + number.toStdString();
            const QImage theirs(reader.png);
            ASSERT_FALSE(theirs.isNull()) << context;
            EXPECT_LE(std::abs(theirs.width() - own.width()), 1) << context;
            EXPECT_LE(std::abs(theirs.height() - own.height()), 1) << context;
            QImage marks = own.convertToFormat(QImage::Format_RGB32);
            const Difference d = compare(own, theirs, 32, &marks);
            EXPECT_GT(d.inked, 50000) << context;
            // Measured: a handful of pixels; the whole picture a point off differs in about 15 %.
            EXPECT_LT(d.share(), 0.01) << context << ": " << d.differing << " of " << d.inked;
            keepImage(theirs, QStringLiteral("page%1-%2").arg(number, reader.name));
            keepImage(marks, QStringLiteral("page%1-%2-differing").arg(number, reader.name));
        }
    }
    if (!ranAReader) {
        GTEST_SKIP() << "neither pdftoppm nor mutool is installed";
    }
}

// What MuPDF would make of the keys must never replace ours: not when the file is saved,
// reopened with /NeedAppearances set, its annotations loaded and drawn, and saved again.
TEST_F(MarkupAppearanceTest, AppearancesStayOursThroughSavesAndReopening) {
    PdfDocument doc = *PdfDocument::openData(twoPageFile());
    PdfPage page = *doc.page(0);
    std::vector<MarkupAppearance::Target> targets;
    for (const Markup& m : sheetMarkups({0, 0})) {
        targets.push_back({page, addManaged(page, m), m, std::nullopt});
    }
    QString reason;
    ASSERT_TRUE(MarkupAppearance::apply(targets, &reason)) << reason.toStdString();

    struct Written {
        QByteArray content;
        std::vector<double> rect;
    };
    std::vector<Written> written;
    for (const MarkupAppearance::Target& t : targets) {
        const std::optional<PdfValue> form = normalAppearance(t.annotation);
        ASSERT_TRUE(form) << name(t.markup.kind).toStdString();
        const std::optional<PdfValue> dictionary = doc.resolve(*form);
        // Readers map the box onto /Rect: equal, so the picture is neither moved nor scaled.
        const std::vector<double> rect = *numbers(t.annotation, "Rect");
        EXPECT_EQ(dictionary->member("BBox")->toNumbers(), rect) << name(t.markup.kind).toStdString();
        EXPECT_EQ(dictionary->member("Matrix"), nullptr);
        EXPECT_EQ(dictionary->member("Subtype")->toName(), QByteArray("Form"));
        written.push_back({*doc.streamData(*form), rect});
        EXPECT_FALSE(written.back().content.isEmpty()) << name(t.markup.kind).toStdString();
    }

    PdfDocument reopened = saveAndReopen(doc, "first.pdf");
    for (int round = 0; round < 2; ++round) {
        PdfPage shown = *reopened.page(0);
        EXPECT_FALSE(shown.render(0.5, shown.pixelBounds(0.5)).isNull()); // loads and draws them all
        const std::vector<PdfAnnotation> annotations = shown.annotations();
        ASSERT_EQ(annotations.size(), written.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            const std::optional<PdfValue> form = normalAppearance(annotations[i]);
            ASSERT_TRUE(form) << i;
            EXPECT_EQ(reopened.streamData(*form), written[i].content) << "round " << round << ", annotation " << i;
            EXPECT_EQ(numbers(annotations[i], "Rect"), written[i].rect) << i;
        }
        reopened = saveAndReopen(reopened, "again.pdf");
    }
}

// Thousands of appearances made in one call are each the one made for its markup alone: every
// form lands on its own annotation with its own box, and MuPDF draws the page alike.
TEST_F(MarkupAppearanceTest, ManyAppearancesInOneCallAreThoseMadeOneAtATime) {
#if defined(__SANITIZE_ADDRESS__)
    // Qt's PDF writer takes two fresh 10 MB buffers per page, and AddressSanitizer poisons every
    // byte of them: 2,000 pages twice took 20 minutes. A few hundred make the same calls.
    constexpr int count = 300;
#else
    constexpr int count = 2000;
#endif
    QList<Markup> markups;
    for (int i = 0; markups.size() < count; ++i) {
        // Copies a few points apart, so a form on a neighbour's annotation shows.
        for (const Markup& m : sheetMarkups({double(i % 25) * 3, double(i / 25) * 3})) {
            markups.append(m);
        }
    }
    markups.resize(count);
    PdfDocument together = *PdfDocument::createBlank();
    PdfDocument alone = *PdfDocument::createBlank();
    PdfPage togetherPage = *together.page(0);
    PdfPage alonePage = *alone.page(0);
    std::vector<MarkupAppearance::Target> targets;
    QString reason;
    for (const Markup& m : markups) {
        targets.push_back({togetherPage, addManaged(togetherPage, m), m, std::nullopt});
        ASSERT_TRUE(MarkupAppearance::apply({alonePage, addManaged(alonePage, m), m, std::nullopt}, &reason))
            << reason.toStdString();
    }
    ASSERT_TRUE(MarkupAppearance::apply(targets, &reason)) << reason.toStdString();

    const std::vector<PdfAnnotation> a = togetherPage.annotations();
    const std::vector<PdfAnnotation> b = alonePage.annotations();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The content itself names the resources of its drawing, which differ between the two.
        ASSERT_EQ(numbers(a[i], "Rect"), numbers(b[i], "Rect")) << i;
        ASSERT_TRUE(normalAppearance(a[i])) << i;
    }
    const QImage x = togetherPage.render(1.5, togetherPage.pixelBounds(1.5));
    const QImage y = alonePage.render(1.5, alonePage.pixelBounds(1.5));
    ASSERT_FALSE(x.isNull());
    EXPECT_EQ(x, y);
}

// All appearances of one save share one embedded subset per font, and their text stays text.
TEST_F(MarkupAppearanceTest, TextIsEmbeddedOnceAndStaysSearchable) {
    PdfDocument doc = *PdfDocument::createBlank();
    PdfPage page = *doc.page(0);
    std::vector<MarkupAppearance::Target> targets;
    for (const Markup& m : sheetMarkups({0, 0})) {
        targets.push_back({page, addManaged(page, m), m, std::nullopt});
    }
    ASSERT_TRUE(MarkupAppearance::apply(targets));
    PdfDocument saved = saveAndReopen(doc, "text.pdf");

    QSet<int> fontFiles;
    int formsWithText = 0;
    for (const PdfAnnotation& a : saved.page(0)->annotations()) {
        const std::optional<PdfValue> form = saved.resolve(*normalAppearance(a));
        const PdfValue* resources = form->member("Resources");
        const PdfValue* fonts = resources ? resources->member("Font") : nullptr;
        if (!fonts || fonts->toDictionary()->empty()) {
            continue;
        }
        ++formsWithText;
        for (const auto& [key, reference] : *fonts->toDictionary()) {
            const std::optional<PdfValue> font = saved.resolve(reference);
            ASSERT_TRUE(font && font->member("ToUnicode")) << key.constData();
            const PdfValue& descendant = font->member("DescendantFonts")->toArray()->front();
            const std::optional<PdfValue> cid = saved.resolve(descendant);
            const std::optional<PdfValue> descriptor = saved.resolve(*cid->member("FontDescriptor"));
            for (const char* file : {"FontFile", "FontFile2", "FontFile3"}) {
                if (const PdfValue* program = descriptor->member(file)) {
                    fontFiles.insert(*program->toReference());
                }
            }
        }
    }
    // Text box, callout, cumulus, two captions and a count all set in Nimbus Sans.
    EXPECT_EQ(formsWithText, 7);
    EXPECT_EQ(fontFiles.size(), 1);

    const std::optional<QByteArray> text =
        run(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"),
                                       QStringLiteral("txt"), QStringLiteral("-o"), QStringLiteral("-"),
                                       path("text.pdf"), QStringLiteral("1")});
    if (!text) {
        GTEST_SKIP() << "mutool is not installed";
    }
    const QString found = QString::fromUtf8(*text).simplified();
    for (const char* expected : {"Verify dimension", "See detail 4/", "Rev 2", "123.00 pt", "12"}) {
        EXPECT_TRUE(found.contains(QString::fromUtf8(expected))) << expected << " in " << found.toStdString();
    }
}

// The box encloses what is painted (captions beyond the drawing bounds, turned shapes) and
// the drawing bounds, in whole points, cut to the media box.
TEST_F(MarkupAppearanceTest, BoxesEncloseThePictureWithinThePage) {
    const QByteArray a0 = pdftest::buildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 2384 3370] >>",
    });
    PdfDocument doc = *PdfDocument::openData(a0);
    PdfPage page = *doc.page(0);

    auto markup = [](MarkupKind kind, MarkupGeometry geometry) {
        Markup m = samples::sampleMarkup(kind);
        m.geometry = std::move(geometry);
        return m.remeasured(std::nullopt);
    };
    Markup turned = markup(MarkupKind::rectangle, MarkupGeometry::Rectangle{{100, 100, 100, 50}});
    turned.rotationDegrees = 90;
    Markup empty = markup(MarkupKind::textBox, MarkupGeometry::Text{{300, 300, 50, 40}, QString(), std::nullopt});
    empty.style.lineWidth = 0;
    empty.style.fill.reset();
    Markup broken = markup(MarkupKind::line, MarkupGeometry::Line{{std::nan(""), 0}, {10, 10}});
    const double inf = std::numeric_limits<double>::infinity();
    Markup absurd = markup(MarkupKind::polygon, MarkupGeometry::Path{{{1e300, 0}, {inf, 5}, {0, -1e300}}, true});

    const struct {
        const char* what;
        Markup markup;
        std::vector<double> rect; // empty: checked below
        std::optional<bool> painted;
    } cases[] = {
        // Grown by the stroke margin of 6; the square-ish box turns about its centre (150, 125).
        {"plain rectangle", markup(MarkupKind::rectangle, MarkupGeometry::Rectangle{{100, 100, 100, 50}}),
         {94, 94, 206, 156}, true},
        {"turned rectangle", turned, {118, 68, 182, 182}, true},
        // The caption stands above the line, beyond the drawing bounds (up to y 66).
        {"length with caption", markup(MarkupKind::length, MarkupGeometry::Line{{15, 60}, {138, 60}}), {}, true},
        {"far corner of a large page", markup(MarkupKind::rectangle, MarkupGeometry::Rectangle{{2300, 3300, 50, 50}}),
         {2294, 3294, 2356, 3356}, true},
        {"half off the page", markup(MarkupKind::rectangle, MarkupGeometry::Rectangle{{-50, -50, 100, 100}}),
         {0, 0, 56, 56}, true},
        {"off the page", markup(MarkupKind::rectangle, MarkupGeometry::Rectangle{{-500, -500, 100, 100}}),
         {0, 0, 0, 0}, false},
        {"nothing painted", empty, {296, 296, 354, 344}, false},
        // Whatever MarkupDrawing makes of them, the keys stay finite.
        {"not a number", broken, {}, std::nullopt},
        {"out of range", absurd, {}, std::nullopt},
    };
    std::vector<MarkupAppearance::Target> targets;
    for (const auto& c : cases) {
        targets.push_back({page, addManaged(page, c.markup), c.markup, std::nullopt});
    }
    QString reason;
    ASSERT_TRUE(MarkupAppearance::apply(targets, &reason)) << reason.toStdString();
    PdfDocument saved = saveAndReopen(doc, "boxes.pdf");
    const std::vector<PdfAnnotation> annotations = saved.page(0)->annotations();
    ASSERT_EQ(annotations.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::optional<PdfValue> form = normalAppearance(annotations[i]);
        ASSERT_TRUE(form) << c.what;
        const std::vector<double> rect = *numbers(annotations[i], "Rect");
        EXPECT_EQ(saved.resolve(*form)->member("BBox")->toNumbers(), rect) << c.what;
        if (!c.rect.empty()) {
            EXPECT_EQ(rect, c.rect) << c.what;
        }
        for (double v : rect) {
            EXPECT_TRUE(std::isfinite(v) && v == std::floor(v) && v >= 0 && v <= 3370) << c.what;
        }
        if (c.painted) {
            EXPECT_EQ(!saved.streamData(*form)->isEmpty(), *c.painted) << c.what;
        }
    }
    const std::vector<double> caption = *numbers(annotations[2], "Rect");
    EXPECT_EQ(caption[0], 9);
    EXPECT_GE(caption[3], 75);
    // The writer's vertices for polygons and polylines, which poppler needs to show them at all.
    EXPECT_TRUE(annotations[8].value("Vertices"));
}

// A text box and a typewriter of the size a short drag at 68 % makes, and of a single point:
// their saved appearances carry the text, and MuPDF shows it inside the box.
TEST_F(MarkupAppearanceTest, ShortTextBoxesShowTheirTextInTheSavedAppearance) {
    auto typewriter = [](Markup m) {
        m.style.stroke = m.style.fontColor;
        m.style.fill.reset();
        m.style.lineWidth = 0;
        return m;
    };
    auto textBox = [](const Rect2& box) {
        Markup m = samples::sampleMarkup(MarkupKind::textBox);
        m.style = MarkupStyle::standard(MarkupKind::textBox);
        m.rotationDegrees = 0;
        m.geometry = MarkupGeometry::Text{box, QStringLiteral("Text"), std::nullopt};
        return m;
    };
    const struct {
        const char* what;
        Markup markup;
    } cases[] = {
        {"text box 88 x 21", textBox({100, 600, 88, 21})},
        {"typewriter 88 x 21", typewriter(textBox({100, 500, 88, 21}))},
        {"text box 1 x 1", textBox({100, 400, 1, 1})},
        {"typewriter 1 x 1", typewriter(textBox({100, 300, 1, 1}))},
    };
    PdfDocument doc = *PdfDocument::createBlank();
    PdfPage page = *doc.page(0);
    std::vector<MarkupAppearance::Target> targets;
    for (const auto& c : cases) {
        targets.push_back({page, addManaged(page, c.markup), c.markup, std::nullopt});
    }
    QString reason;
    ASSERT_TRUE(MarkupAppearance::apply(targets, &reason)) << reason.toStdString();
    PdfDocument saved = saveAndReopen(doc, "short.pdf");
    const PdfPage shown = *saved.page(0);
    const std::vector<PdfAnnotation> annotations = shown.annotations();
    ASSERT_EQ(annotations.size(), std::size(cases));

    constexpr double scale = 8;
    const QImage image = shown.render(scale, shown.pixelBounds(scale)).convertToFormat(QImage::Format_RGB32);
    const QTransform toPixels = shown.transform() * QTransform::fromScale(scale, scale);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto* text = c.markup.geometry.as<MarkupGeometry::Text>();
        EXPECT_TRUE(saved.streamData(*normalAppearance(annotations[i]))->contains("Tj") ||
                    saved.streamData(*normalAppearance(annotations[i]))->contains("TJ"))
            << c.what << ": the appearance sets no text";
        const QRect pixels = toPixels.mapRect(QRectF(text->rect.x, text->rect.y, text->rect.width, text->rect.height))
                                 .toAlignedRect();
        int dark = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QRgb px = image.pixel(x, y);
                dark += qRed(px) < 128 && qGreen(px) < 128 && qBlue(px) < 128;
            }
        }
        EXPECT_GT(dark, 0) << c.what << ": no text inside the box";
    }
}

TEST_F(MarkupAppearanceTest, ReplacedAppearancesLeaveNothingBehind) {
    PdfDocument doc = *PdfDocument::createBlank();
    PdfPage page = *doc.page(0);
    std::vector<MarkupAppearance::Target> targets;
    for (const Markup& m : sheetMarkups({0, 0})) {
        targets.push_back({page, addManaged(page, m), m, std::nullopt});
    }
    ASSERT_TRUE(MarkupAppearance::apply(targets));
    ASSERT_TRUE(doc.save(path("once.pdf")));
    // The session rebuilds every annotation before each save.
    ASSERT_TRUE(MarkupAppearance::apply(targets));
    ASSERT_TRUE(MarkupAppearance::apply(targets.front()));
    ASSERT_TRUE(doc.save(path("thrice.pdf")));
    const qint64 once = QFileInfo(path("once.pdf")).size();
    EXPECT_NEAR(double(QFileInfo(path("thrice.pdf")).size()), double(once), once * 0.02);

    // Targets from two documents are refused before anything is touched.
    PdfDocument other = *PdfDocument::createBlank();
    PdfPage otherPage = *other.page(0);
    const Markup m = samples::sampleMarkup(MarkupKind::rectangle);
    const MarkupAppearance::Target mixed[] = {{otherPage, addManaged(otherPage, m), m, std::nullopt}, targets[0]};
    QString reason;
    EXPECT_FALSE(MarkupAppearance::apply(mixed, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(mixed[0].annotation.value("AP"));
    EXPECT_TRUE(MarkupAppearance::apply(std::span<const MarkupAppearance::Target>()));
}

} // namespace
