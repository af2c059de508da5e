#include "canvas/AppCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace kestrin::AppCursors {

namespace {

// The images are specified with y growing upwards; Qt's grows downwards.
QPointF flipped(double x, double y, int size) {
    return QPointF(x, size - y);
}

QPixmap blank(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

const QCursor& rotate() {
    static const QCursor cursor = [] {
        constexpr int size = 18;
        QPixmap pixmap = blank(size);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath arc;
        // Counter-clockwise from 30° to 300° about (9, 9), radius 6.
        for (int degrees = 30; degrees <= 300; degrees += 5) {
            const double a = degrees * std::numbers::pi / 180;
            const QPointF p = flipped(9 + 6 * std::cos(a), 9 + 6 * std::sin(a), size);
            if (degrees == 30) {
                arc.moveTo(p);
            } else {
                arc.lineTo(p);
            }
        }
        painter.setPen(QPen(Qt::black, 1.4));
        painter.drawPath(arc);
        QPainterPath head;
        head.moveTo(flipped(14, 12, size));
        head.lineTo(flipped(16, 7, size));
        head.lineTo(flipped(11, 9, size));
        head.closeSubpath();
        painter.fillPath(head, Qt::black);
        painter.end();
        return QCursor(pixmap, 9, 9);
    }();
    return cursor;
}

QCursor diagonal(bool backslash) {
    constexpr int size = 16;
    QPixmap pixmap = blank(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.6));
    if (backslash) {
        painter.drawLine(flipped(3, 13, size), flipped(13, 3, size));
    } else {
        painter.drawLine(flipped(3, 3, size), flipped(13, 13, size));
    }
    painter.end();
    return QCursor(pixmap, 8, 8);
}

QCursor resize(ostrel::Handle handle) {
    using K = ostrel::Handle::Kind;
    switch (handle.kind()) {
    case K::topLeft:
    case K::bottomRight:
        return diagonal(true);
    case K::topRight:
    case K::bottomLeft:
        return diagonal(false);
    case K::top:
    case K::bottom:
        return QCursor(Qt::SizeVerCursor);
    case K::left:
    case K::right:
        return QCursor(Qt::SizeHorCursor);
    case K::vertex:
    case K::start:
    case K::end:
        return QCursor(Qt::CrossCursor);
    }
    return QCursor(Qt::CrossCursor);
}

} // namespace kestrin::AppCursors
