/*
 * Checks how PDF font names become installed faces: resolve gives family, weight and slant, font
 * gives a sized font with ascent and descent, and readLineMetrics reads a font file directly. The
 * expected values need the Nimbus and DejaVu fonts installed, some at fixed paths. A name that
 * matches nothing gives no face from resolve but the system font from font.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QThread>

#include "annotations/FontResolver.h"

#include <optional>

using kestrin::FontResolver::Face;
using kestrin::FontResolver::resolve;

namespace {

// One PDF font name and the face it should lead to; 400 is normal weight and 700 bold.
struct NameCase {
    const char* name;
    const char* family;
    int weight;
    bool italic;
};

} // namespace

TEST(FontResolver, ResolvesPostScriptStyleNamesToFamilyWeightAndSlant) {
    // The base-14 names land on their installed metric twins.
    const NameCase cases[] = {
        {"Helvetica", "Nimbus Sans", 400, false},
        {"Helvetica-Bold", "Nimbus Sans", 700, false},
        {"Helvetica-Oblique", "Nimbus Sans", 400, true},
        {"Helvetica-BoldOblique", "Nimbus Sans", 700, true},
        {"Times-Roman", "Nimbus Roman", 400, false},
        {"Times-BoldItalic", "Nimbus Roman", 700, true},
        {"Courier-Bold", "Nimbus Mono PS", 700, false},
        {"DejaVu Sans-Bold", "DejaVu Sans", 700, false},
        // An installed PostScript name takes the face's own properties.
        {"NimbusSans-Italic", "Nimbus Sans", 400, true},
        {"DejaVuSans-Bold", "DejaVu Sans", 700, false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Face> face = resolve(QString::fromLatin1(c.name));
        ASSERT_TRUE(face.has_value());
        EXPECT_EQ(face->family.toStdString(), c.family);
        EXPECT_EQ(face->weight, c.weight);
        EXPECT_EQ(face->italic, c.italic);
    }
}

TEST(FontResolver, NamesWithoutAnInstalledFaceOrTwinDoNotResolve) {
    // Generic fallbacks (DejaVu Sans for anything) must not count as a match.
    for (const char* name : {"NoSuchFont", "NoSuchFont-Bold", "", "   ", "-", "Bold"}) {
        // A style word alone, such as Bold, names no family and must not resolve either.
        SCOPED_TRACE(name);
        EXPECT_FALSE(resolve(QString::fromLatin1(name)).has_value());
    }
}

TEST(FontResolver, SizesFontsInPageUnitsWithTheirHeaderMetrics) {
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    const double dpi = image.logicalDpiY();
    // Nimbus Sans spaces lines like Helvetica: ascent plus descent is one em.
    const auto helvetica = kestrin::FontResolver::font(QStringLiteral("Helvetica-Bold"), 20, image, false);
    // Qt sizes are in points, so the size in pixels is points * dpi / 72. At 96 dpi, for example,
    // 20 units need 15 points.
    EXPECT_NEAR(helvetica.font.pointSizeF() * dpi / 72.0, 20.0, 1e-9);
    EXPECT_NEAR(helvetica.ascent + helvetica.descent, 20.0, 0.1);
    EXPECT_GT(helvetica.ascent, 14);
    // Qt may append the foundry: "Nimbus Sans [urw]".
    const QFontInfo info(helvetica.font);
    EXPECT_TRUE(info.family().startsWith(QStringLiteral("Nimbus Sans"))) << info.family().toStdString();
    EXPECT_EQ(info.weight(), QFont::Bold);

    // Unresolved names take the system font, bold only where asked for.
    const auto bold = kestrin::FontResolver::font(QStringLiteral("NoSuchFont"), 11, image, true);
    EXPECT_EQ(bold.font.weight(), QFont::Bold);
    EXPECT_NEAR(bold.font.pointSizeF() * dpi / 72.0, 11.0, 1e-9);
    EXPECT_GT(bold.ascent, 5);
    EXPECT_GT(bold.descent, 1);
    EXPECT_EQ(kestrin::FontResolver::font(QStringLiteral("NoSuchFont"), 11, image, false).font.weight(), QFont::Normal);
}

TEST(FontResolver, ReadsLineMetricsOnlyFromFontFilesThatHaveThem) {
    using kestrin::FontResolver::readLineMetrics;
    // The metrics are fractions of the em: 0.729 + 0.271 = 1, which is why the size 20 above gives
    // ascent plus descent of 20.
    const std::optional<kestrin::FontResolver::LineMetrics> nimbus =
        readLineMetrics(QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"), 0);
    ASSERT_TRUE(nimbus.has_value());
    EXPECT_DOUBLE_EQ(nimbus->ascent, 0.729);
    EXPECT_DOUBLE_EQ(nimbus->descent, 0.271);
    EXPECT_DOUBLE_EQ(nimbus->lineGap, 0.2);
    // The file holds a single face, so index 1 finds nothing.
    EXPECT_FALSE(readLineMetrics(QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"), 1));
    // Type 1 fonts, other files and missing files have no header.
    EXPECT_FALSE(readLineMetrics(QStringLiteral("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"), 0));
    EXPECT_FALSE(readLineMetrics(QStringLiteral(KESTRIN_TESTDATA_DIR "/floor-plan-a3.pdf"), 0));
    EXPECT_FALSE(readLineMetrics(QStringLiteral("/nonexistent/font.otf"), 0));
}

// Resolving must not depend on the main thread.
TEST(FontResolver, ResolvesOnAWorkerThread) {
    std::optional<Face> face;
    QThread* thread = QThread::create([&face] { face = resolve(QStringLiteral("Courier-Oblique")); });
    thread->start();
    // Waiting first makes the result written by the worker visible here, and the thread must have
    // finished before it is deleted.
    thread->wait();
    delete thread;
    ASSERT_TRUE(face.has_value());
    EXPECT_EQ(face->family.toStdString(), "Nimbus Mono PS");
    EXPECT_TRUE(face->italic);
}
