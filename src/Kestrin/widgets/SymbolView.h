#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace kestrin {

// One symbol icon centred in its widget, at a fixed icon size in a frame the
// caller sets (the icon does not grow with the frame). Used as a button label.
class SymbolView : public QWidget {
    Q_OBJECT
  public:
    SymbolView(const QString& symbol, int iconSize, const QColor& color, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    // Degrees clockwise about the centre (a split shown the other way round).
    void setRotation(qreal degrees);
    qreal rotation() const { return rotation_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
    int iconSize_;
    QColor color_;
    qreal rotation_ = 0;
};

} // namespace kestrin
