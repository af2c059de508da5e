#pragma once

// Pictures of a page as Kestrin draws it and as other readers show it, and how far they differ.

#include "annotations/MarkupDrawing.h"
#include "markup/Markup.h"
#include "pdf/PdfPage.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace kestrin::testing {

// Kestrin's own picture of a page: the page through the layer without our annotations, the
// markups drawn on top by MarkupDrawing.
inline QImage kestrinRendering(const PdfPage& page, double scale, const QSet<int>& ours, const QList<ostrel::Markup>& markups) {
    QImage image = page.render(scale, page.pixelBounds(scale), ours);
    QPainter painter(&image);
    for (const ostrel::Markup& m : markups) {
        painter.setTransform(page.transform() * QTransform::fromScale(scale, scale));
        MarkupDrawing::draw(m, std::nullopt, painter);
    }
    return image;
}

struct Difference {
    qint64 inked = 0;     // pixels visibly off white in either image
    qint64 differing = 0; // pixels whose colours differ by more than the tolerance
    double share() const { return inked == 0 ? 0 : double(differing) / double(inked); }
};

// A pixel counts as differing when its colour lies outside the range of colours of the pixels
// within one pixel of it in the other image, widened by the tolerance, either way round: edge
// blends and shifts under a pixel (anti-aliasing, stroke adjustment, glyph placement) pass, a
// picture out of place by a point (two pixels) does not.
inline Difference compare(const QImage& a, const QImage& b, int tolerance, QImage* marks = nullptr) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    const int w = std::min(x.width(), y.width());
    const int h = std::min(x.height(), y.height());
    auto offWhite = [&](QRgb c) {
        return 255 - qRed(c) > tolerance || 255 - qGreen(c) > tolerance || 255 - qBlue(c) > tolerance;
    };
    auto withinNear = [&](const QImage& in, int col, int row, QRgb colour) {
        int lo[3] = {255, 255, 255};
        int hi[3] = {0, 0, 0};
        for (int r = std::max(0, row - 1); r <= std::min(h - 1, row + 1); ++r) {
            for (int c = std::max(0, col - 1); c <= std::min(w - 1, col + 1); ++c) {
                const QRgb near = in.pixel(c, r);
                const int v[3] = {qRed(near), qGreen(near), qBlue(near)};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], v[k]);
                    hi[k] = std::max(hi[k], v[k]);
                }
            }
        }
        const int v[3] = {qRed(colour), qGreen(colour), qBlue(colour)};
        for (int k = 0; k < 3; ++k) {
            if (v[k] < lo[k] - tolerance || v[k] > hi[k] + tolerance) {
                return false;
            }
        }
        return true;
    };
    Difference d;
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            if (offWhite(p) || offWhite(q)) {
                ++d.inked;
            }
            if (!withinNear(y, col, row, p) || !withinNear(x, col, row, q)) {
                ++d.differing;
                if (marks) {
                    marks->setPixel(col, row, qRgb(255, 0, 0));
                }
            }
        }
    }
    return d;
}

// Runs a program found on PATH; absent when it is not installed, fails or times out.
inline std::optional<QByteArray> run(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

} // namespace kestrin::testing
