#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringView>

namespace kestrin::SymbolIcons {

// The chrome and the panels name their icons by the original's system symbol
// names; each maps to one Tabler SVG in the ":/icons" resource. Drawing is main
// thread only (the pixmaps are cached in QPixmapCache).

// ":/icons/<file>.svg" for a mapped name, empty otherwise.
QString resourcePath(QStringView symbol);

// Every symbol name with a mapping, in table order.
QList<QString> mappedSymbols();

// The icon drawn in `color` (its alpha included) in a square of `size` logical
// pixels at the given device pixel ratio, cached per name, size, colour and ratio.
// A name without a mapping draws a crossed box so that the gap shows.
QPixmap pixmap(QStringView symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);

} // namespace kestrin::SymbolIcons
