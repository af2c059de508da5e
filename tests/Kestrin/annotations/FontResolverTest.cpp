#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QThread>

#include "annotations/FontResolver.h"

#include <optional>

using kestrin::FontResolver::Face;
using kestrin::FontResolver::resolve;

namespace {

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
        SCOPED_TRACE(name);
        EXPECT_FALSE(resolve(QString::fromLatin1(name)).has_value());
    }
}

TEST(FontResolver, UnresolvedNamesFallBackToTheSystemFontAtTheRequestedSize) {
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    const double dpi = image.logicalDpiY();
    const QFont bold = kestrin::FontResolver::font(QStringLiteral("NoSuchFont"), 11, dpi, true);
    EXPECT_EQ(bold.weight(), QFont::Bold);
    EXPECT_NEAR(bold.pointSizeF() * dpi / 72.0, 11.0, 1e-9);
    const QFont regular = kestrin::FontResolver::font(QStringLiteral("NoSuchFont"), 11, dpi, false);
    EXPECT_EQ(regular.weight(), QFont::Normal);

    const QFont helvetica = kestrin::FontResolver::font(QStringLiteral("Helvetica-Bold"), 14, dpi, false);
    // Qt may append the foundry: "Nimbus Sans [urw]".
    EXPECT_TRUE(QFontInfo(helvetica).family().startsWith(QStringLiteral("Nimbus Sans"))) << QFontInfo(helvetica).family().toStdString();
    EXPECT_EQ(QFontInfo(helvetica).weight(), QFont::Bold);
}

TEST(FontResolver, ResolvesOnAWorkerThread) {
    std::optional<Face> face;
    QThread* thread = QThread::create([&face] { face = resolve(QStringLiteral("Courier-Oblique")); });
    thread->start();
    thread->wait();
    delete thread;
    ASSERT_TRUE(face.has_value());
    EXPECT_EQ(face->family.toStdString(), "Nimbus Mono PS");
    EXPECT_TRUE(face->italic);
}
