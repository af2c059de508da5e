#pragma once

// A small page image for renderer tests: page points (y up) map to pixels at a
// fixed resolution, and pixels are read back by page position.

#include "annotations/MarkupDrawing.h"

#include "markup/Markup.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace kestrin::testing {

class MarkupPage {
public:
    MarkupPage(double widthPoints, double heightPoints, double pixelsPerPoint = 4.0,
               QColor background = Qt::white)
        : m_image(int(std::ceil(widthPoints * pixelsPerPoint)), int(std::ceil(heightPoints * pixelsPerPoint)),
                  QImage::Format_ARGB32_Premultiplied),
          m_scale(pixelsPerPoint), m_background(background) {
        m_image.fill(background);
    }

    // Page space with y up, as the page view and the thumbnails hand it over.
    QTransform pageTransform() const { return QTransform(m_scale, 0, 0, -m_scale, 0, m_image.height()); }

    void draw(const ostrel::Markup& markup) {
        QPainter painter(&m_image);
        painter.setTransform(pageTransform());
        MarkupDrawing::draw(markup, std::nullopt, painter);
    }

    QColor at(double x, double y) const {
        const int px = std::clamp(int(std::floor(x * m_scale)), 0, m_image.width() - 1);
        const int py = std::clamp(int(std::floor(m_image.height() - y * m_scale)), 0, m_image.height() - 1);
        return m_image.pixelColor(px, py);
    }

    // Visibly different from the background.
    bool inked(double x, double y) const { return difference(at(x, y), m_background) > 0.25; }

    static double difference(const QColor& a, const QColor& b) {
        return std::max({std::abs(a.redF() - b.redF()), std::abs(a.greenF() - b.greenF()),
                         std::abs(a.blueF() - b.blueF())});
    }

    const QImage& image() const { return m_image; }
    QImage& image() { return m_image; }
    double scale() const { return m_scale; }
    // Page coordinates of a pixel's centre.
    double pageX(int px) const { return (px + 0.5) / m_scale; }
    double pageY(int py) const { return (m_image.height() - py - 0.5) / m_scale; }

private:
    QImage m_image;
    double m_scale;
    QColor m_background;
};

} // namespace kestrin::testing
