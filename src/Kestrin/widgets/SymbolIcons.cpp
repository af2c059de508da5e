/*
 * Turns symbol names into tinted pixmaps and caches them. A request is looked up in QPixmapCache
 * first; on a miss the name is mapped through the table to an SVG resource, which is read,
 * rendered and recoloured. An unmapped name, an unreadable file and an invalid SVG all lead to the
 * same crossed box, so a bad name still gives something to draw. QPixmap and its cache belong to
 * the GUI thread and need a running application.
 */
#include "widgets/SymbolIcons.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QtMath>

#include <utility>

namespace kestrin::SymbolIcons {

namespace {

// System symbol name -> Tabler file (outline unless prefixed "filled-").
// Several names share a file where the original draws nearly the same glyph.
constexpr std::pair<const char*, const char*> table[] = {
    // Tools
    {"arrow.up.left.and.arrow.down.right", "arrows-diagonal-2"},
    {"cursorarrow", "pointer"},
    {"hand.raised", "hand-stop"},
    {"plus.magnifyingglass", "zoom-in"},
    {"rectangle.dashed", "zoom-in-area"},
    {"text.cursor", "cursor-text"},
    {"lasso", "lasso"},
    {"pencil.tip", "pencil"},
    {"eraser", "eraser"},
    {"highlighter", "highlight"},
    {"textformat", "typography"},
    {"note.text", "note"},
    {"character.textbox", "square-letter-t"},
    {"text.bubble", "message-2"},
    {"cloud", "cloud"},
    {"cloud.fill", "filled-cloud"},
    {"rectangle", "rectangle"},
    {"circle", "circle"},
    {"line.diagonal", "line"},
    {"arrow.up.right", "arrow-up-right"},
    {"arrow.left.and.right", "arrows-horizontal"},
    {"point.topleft.down.to.point.bottomright.curvepath", "route"},
    {"pentagon", "pentagon"},
    {"seal", "rubber-stamp"},
    {"photo", "photo"},
    {"camera.viewfinder", "capture"},
    {"scope", "crosshair"},
    {"ruler", "ruler-2"},
    {"point.3.connected.trianglepath.dotted", "vector-triangle"},
    {"square.dashed", "square-dashed"},
    {"square.on.square.dashed", "squares-selected"},
    {"cube", "cube"},
    {"circle.dashed", "circle-dashed"},
    {"smallcircle.filled.circle", "circle-dot"},
    {"angle", "angle"},
    {"number.circle", "hash"},
    {"scissors", "scissors"},
    {"drop.fill", "filled-droplet"},
    {"scribble", "scribble"},
    // Side panels
    {"rectangle.grid.1x2", "layout-list"},
    {"bookmark", "bookmark"},
    {"folder", "folder"},
    {"square.3.layers.3d", "stack-2"},
    {"square.split.2x2", "layout-grid"},
    {"signature", "signature"},
    {"link", "link"},
    {"rectangle.on.rectangle", "box-multiple"},
    {"person.2", "users"},
    {"list.clipboard", "clipboard-list"},
    {"flag", "flag"},
    {"magnifyingglass", "search"},
    {"slider.horizontal.3", "adjustments-horizontal"},
    {"wrench.and.screwdriver", "tools"},
    {"list.bullet.rectangle", "list-details"},
    {"chevron.left.forwardslash.chevron.right", "code"},
    // Chrome and panels
    {"doc.badge.plus", "file-plus"},
    {"square.and.arrow.down", "device-floppy"},
    {"arrow.uturn.backward", "arrow-back-up"},
    {"arrow.uturn.forward", "arrow-forward-up"},
    {"xmark", "x"},
    {"chevron.down", "chevron-down"},
    {"chevron.up", "chevron-up"},
    {"chevron.left", "chevron-left"},
    {"chevron.right", "chevron-right"},
    {"chevron.backward", "arrow-left"},
    {"chevron.forward", "arrow-right"},
    {"minus", "minus"},
    {"ellipsis", "dots"},
    {"arrow.left.to.line", "arrow-bar-to-left"},
    {"arrow.right.to.line", "arrow-bar-to-right"},
    {"bold", "bold"},
    {"italic", "italic"},
    {"text.alignleft", "align-left"},
    {"text.aligncenter", "align-center"},
    {"text.alignright", "align-right"},
    {"sidebar.right", "layout-sidebar-right"},
    {"rectangle.split.1x2", "layout-rows"},
    {"minus.magnifyingglass", "zoom-out"},
    {"1.magnifyingglass", "zoom-reset"},
    {"doc", "file"},
    {"book", "book"},
    {"rotate.right", "rotate-clockwise"},
    {"backward.end", "player-skip-back"},
    {"forward.end", "player-skip-forward"},
    {"arrow.triangle.2.circlepath", "refresh"},
    {"circle.slash", "ban"},
    {"checkmark", "check"},
    {"arrow.up", "arrow-up"},
    {"arrow.down", "arrow-down"},
    {"square.grid.3x3", "grid-dots"},
    {"rectangle.portrait", "rectangle-vertical"},
};

// An unmapped name and a file that cannot be opened both give an empty array, which pixmap answers
// with the fallback drawing.
QByteArray svgFor(QStringView symbol) {
    const QString path = resourcePath(symbol);
    if (path.isEmpty()) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// A crossed box: obviously not an icon, so an unmapped name shows at a glance.
void drawFallback(QPainter& painter, int size, const QColor& color) {
    // The stroke is a twelfth of the size but at least 1: size 24 gives 2, size 10 gives 1.
    QPen pen(color, std::max(1.0, size / 12.0));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The 15 % margin keeps the stroke inside the image: at size 24 the box starts at 3.6 and is
    // 16.8 wide.
    const QRectF box(size * 0.15, size * 0.15, size * 0.7, size * 0.7);
    painter.drawRect(box);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}

} // namespace

QString resourcePath(QStringView symbol) {
    // The comparison is exact and case-sensitive, and the first match wins, so a second entry for
    // the same name would have no effect. For example, "cloud.fill" gives
    // ":/icons/filled-cloud.svg".
    for (const auto& [name, file] : table) {
        if (symbol == QLatin1String(name)) {
            return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(file));
        }
    }
    return {};
}

// Names come in table order; whether their files exist is not checked here.
QList<QString> mappedSymbols() {
    QList<QString> names;
    for (const auto& entry : table) {
        names.append(QLatin1String(entry.first));
    }
    return names;
}

QPixmap pixmap(QStringView symbol, int size, const QColor& color, qreal devicePixelRatio) {
    // A null pixmap is returned here; an image without any pixels could not be painted on.
    if (size <= 0 || devicePixelRatio <= 0) {
        return {};
    }
    // Whatever changes the pixels has to be part of the key, or one icon would be handed out for
    // another. "link" at size 16 in opaque black at ratio 1.5 gives
    // "kestrin-symbol|link|16|ff000000|150". The ratio is kept to hundredths.
    const QString key = QStringLiteral("kestrin-symbol|%1|%2|%3|%4")
                            .arg(symbol)
                            .arg(size)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(qRound(devicePixelRatio * 100));
    QPixmap cached;
    // The cache has a size limit and drops entries, so an icon found once may have to be rendered
    // again later.
    if (QPixmapCache::find(key, &cached)) {
        return cached;
    }

    // Rounded up so that a fractional ratio does not cut off the last pixels: size 18 at 1.25 is
    // 22.5 and takes 23.
    const int pixels = qCeil(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter starts, so that the drawing below works in logical units from 0 to
    // size and Qt scales it to the real pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    {
        // The inner block ends the painter before the image is moved into the pixmap; an image
        // must not be taken away while it is being painted on.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QByteArray svg = svgFor(symbol);
        QSvgRenderer renderer(svg);
        if (svg.isEmpty() || !renderer.isValid()) {
            drawFallback(painter, size, color);
        } else {
            // Tabler draws in currentColor; render opaque, then tint, so that
            // overlapping strokes do not add up where the colour is translucent.
            renderer.render(&painter, QRectF(0, 0, size, size));
            // SourceIn multiplies the fill by the alpha already in the image and discards the old
            // colour. A half-covered edge pixel under a colour at 50 % ends up at 25 %, and an
            // empty pixel stays empty.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(QRectF(0, 0, size, size), color);
        }
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    // The fallback box is cached too, so an unmapped name does not repeat the search on each
    // paint. The cache may refuse an entry, which does not matter to the caller because the result
    // is returned either way.
    QPixmapCache::insert(key, result);
    return result;
}

} // namespace kestrin::SymbolIcons
