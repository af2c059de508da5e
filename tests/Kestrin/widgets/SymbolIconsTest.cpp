/*
 * Checks that symbol names lead to icon files in the resource and that these draw at the requested
 * size, colour and pixel ratio. Most tests go through expectDrawn, which resolves a name, renders
 * it and hands the pixmap to inkOf for counting pixels and comparing colours. The mapping is
 * checked from both ends: mapped names must draw, and files in the resource must be used by some
 * name. The remaining tests cover the fallback, translucency and caching.
 */
#include <gtest/gtest.h>

#include "tools/EditorTool.h"
#include "view/SidePanel.h"
#include "widgets/SymbolIcons.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace SymbolIcons = kestrin::SymbolIcons;

namespace {

// The names the chrome and the panels draw, beside the tools' and side panels'
// own (see the catalogue tests below).
const char* const chromeSymbols[] = {
    // command row, style bar, strips and panel frames
    "doc.badge.plus",
    "folder",
    "square.and.arrow.down",
    "arrow.uturn.backward",
    "arrow.uturn.forward",
    "line.diagonal",
    "minus",
    "ellipsis",
    "cloud",
    "arrow.left.to.line",
    "arrow.right.to.line",
    "textformat",
    "bold",
    "italic",
    "text.alignleft",
    "text.aligncenter",
    "text.alignright",
    "sidebar.right",
    "xmark",
    "chevron.down",
    "chevron.up",
    // navigation bar
    "rectangle.split.1x2",
    "rectangle",
    "arrow.up.left.and.arrow.down.right",
    "cursorarrow",
    "hand.raised",
    "plus.magnifyingglass",
    "minus.magnifyingglass",
    "rectangle.dashed",
    "arrow.left.and.right",
    "1.magnifyingglass",
    "doc",
    "book",
    "rotate.right",
    "backward.end",
    "chevron.left",
    "chevron.right",
    "forward.end",
    "chevron.backward",
    "chevron.forward",
    "arrow.triangle.2.circlepath",
    // colour picker, markups list, thumbnails
    "circle.slash",
    "checkmark",
    "arrow.up",
    "arrow.down",
    "square.grid.3x3",
    "rectangle.portrait",
    "scribble",
};

// Pixels drawn, and whether every drawn pixel has the requested hue.
struct Ink {
    int pixels = 0;
    // Starts true and is only ever cleared, so a blank image also reports true; check pixels as
    // well before relying on it.
    bool allInColor = true;
};

Ink inkOf(const QPixmap& pixmap, const QColor& color) {
    Ink ink;
    // ARGB32 holds colours not multiplied by alpha, so a half-transparent edge pixel can be
    // compared with the requested colour directly.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor px = image.pixelColor(x, y);
            if (px.alpha() == 0) {
                continue;
            }
            ++ink.pixels;
            // Faint edge pixels count as ink but are not judged on colour. Pixmaps commonly store
            // channels multiplied by alpha, and turning them back loses precision: at alpha 10 one
            // step is about 25 levels, while above 128 it is under 2, within the tolerance.
            if (px.alpha() > 128 &&
                (std::abs(px.red() - color.red()) > 2 || std::abs(px.green() - color.green()) > 2 ||
                 std::abs(px.blue() - color.blue()) > 2)) {
                ink.allInColor = false;
            }
        }
    }
    return ink;
}

void expectDrawn(const QString& symbol) {
    const QString path = SymbolIcons::resourcePath(symbol);
    // A failed ASSERT returns from this helper only, so the calling loop still goes on to the next
    // symbol. It also requires the helper to return void.
    ASSERT_FALSE(path.isEmpty()) << symbol.toStdString() << " has no icon";
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    // Three clearly different channel values, so swapped channels or an icon left in black would
    // show up.
    const QColor color(200, 40, 90);
    const QPixmap pixmap = SymbolIcons::pixmap(symbol, 14, color);
    EXPECT_EQ(pixmap.size(), QSize(14, 14));
    const Ink ink = inkOf(pixmap, color);
    // A low bar out of 196 pixels, so that thin drawings such as "minus" can pass while a blank
    // one cannot.
    EXPECT_GT(ink.pixels, 8) << symbol.toStdString();
    EXPECT_TRUE(ink.allInColor) << symbol.toStdString();
}

} // namespace

TEST(SymbolIcons, EveryChromeSymbolHasAnIconThatDrawsInTheGivenColour) {
    for (const char* symbol : chromeSymbols) {
        expectDrawn(QLatin1String(symbol));
    }
}

TEST(SymbolIcons, EveryToolPanelAndMarkupKindSymbolHasAnIcon) {
    for (const ostrel::EditorTool tool : ostrel::allCases<ostrel::EditorTool>()) {
        expectDrawn(ostrel::symbol(tool));
    }
    for (const ostrel::MarkupKind kind : ostrel::allCases<ostrel::MarkupKind>()) {
        expectDrawn(ostrel::symbolName(kind));
    }
    for (const ostrel::SidePanel panel : ostrel::allCases<ostrel::SidePanel>()) {
        expectDrawn(ostrel::symbol(panel));
    }
}

TEST(SymbolIcons, EveryMappedNameDrawsAFileOfTheResource) {
    const QList<QString> names = SymbolIcons::mappedSymbols();
    // A repeated name collapses in the set and makes it smaller than the list.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "a name is mapped twice";
    for (const QString& name : names) {
        expectDrawn(name);
    }
}

TEST(SymbolIcons, TheResourceHoldsOnlyMappedFiles) {
    // Holds paths, not names, so several names sharing one file count once.
    QSet<QString> used;
    for (const QString& name : SymbolIcons::mappedSymbols()) {
        used.insert(SymbolIcons::resourcePath(name));
    }
    const QStringList files = QDir(QStringLiteral(":/icons")).entryList(QDir::Files);
    // Equal sizes together with the loop below mean the two sets are identical. A mapped path with
    // no file directly in :/icons would make the sizes differ.
    EXPECT_EQ(files.size(), used.size());
    for (const QString& file : files) {
        EXPECT_TRUE(used.contains(QStringLiteral(":/icons/") + file)) << file.toStdString() << " is not used";
    }
}

TEST(SymbolIcons, AnUnmappedNameDrawsAVisibleFallback) {
    EXPECT_TRUE(SymbolIcons::resourcePath(u"no.such.symbol").isEmpty());
    EXPECT_TRUE(SymbolIcons::resourcePath(u"").isEmpty());
    EXPECT_TRUE(SymbolIcons::resourcePath(u"Folder").isEmpty()) << "names are case-sensitive";
    // An empty path marks a name as unmapped, but pixmap() must still draw something for it, so a
    // missing icon is noticed on screen.
    const Ink ink = inkOf(SymbolIcons::pixmap(u"no.such.symbol", 14, Qt::black), Qt::black);
    EXPECT_GT(ink.pixels, 20);
}

TEST(SymbolIcons, TranslucentColourAndDevicePixelRatio) {
    // Size 14 at ratio 2.0 gives 28 real pixels a side, which still measure 14 in layout units.
    const QPixmap sharp = SymbolIcons::pixmap(u"folder", 14, QColor(255, 255, 255, 128), 2.0);
    EXPECT_EQ(sharp.size(), QSize(28, 28));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(14, 14));
    // Overlapping strokes must not add up: no pixel is more opaque than asked.
    const QImage image = sharp.toImage().convertToFormat(QImage::Format_ARGB32);
    int maxAlpha = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            maxAlpha = std::max(maxAlpha, image.pixelColor(x, y).alpha());
        }
    }
    // The requested alpha is 128, and the upper bound leaves one level for rounding. Two strokes
    // blended over each other at 128 would reach about 192, while the lower bound catches icons
    // drawn too faintly.
    EXPECT_GE(maxAlpha, 120);
    EXPECT_LE(maxAlpha, 129);
}

TEST(SymbolIcons, DrawingsAreCachedPerNameSizeColourAndRatio) {
    const QPixmap first = SymbolIcons::pixmap(u"bold", 12, Qt::blue);
    // Pixmaps have equal cache keys when they share the same data, so this shows the second call
    // did not draw again. The calls below change one argument at a time, and each must give a
    // different drawing.
    EXPECT_EQ(SymbolIcons::pixmap(u"bold", 12, Qt::blue).cacheKey(), first.cacheKey());
    EXPECT_NE(SymbolIcons::pixmap(u"bold", 12, Qt::red).cacheKey(), first.cacheKey());
    EXPECT_NE(SymbolIcons::pixmap(u"bold", 13, Qt::blue).cacheKey(), first.cacheKey());
    EXPECT_NE(SymbolIcons::pixmap(u"italic", 12, Qt::blue).cacheKey(), first.cacheKey());
    EXPECT_NE(SymbolIcons::pixmap(u"bold", 12, Qt::blue, 2.0).cacheKey(), first.cacheKey());
    // A size of zero gives a null pixmap rather than the fallback.
    EXPECT_TRUE(SymbolIcons::pixmap(u"bold", 0, Qt::blue).isNull());
}
