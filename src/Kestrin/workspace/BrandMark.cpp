/*
 * Parses the SVG once into a renderer owned by the widget and draws it as vectors at each paint,
 * so it stays sharp at any scale.
 */
#include "workspace/BrandMark.h"

#include <QPainter>
#include <QSvgRenderer>

namespace kestrin {

namespace {

const QString markPath = QStringLiteral(":/kestrin/kestrin.svg");

} // namespace

BrandMark::BrandMark(int size, QWidget* parent)
    : QWidget(parent), m_renderer(new QSvgRenderer(markPath, this)) {
    // Without this the renderer would stretch a picture that is not square.
    m_renderer->setAspectRatioMode(Qt::KeepAspectRatio);
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Kestrin"));
}

QIcon BrandMark::icon() {
    return QIcon(markPath);
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_renderer->render(&painter, QRectF(rect()));
}

} // namespace kestrin
