#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace kestrin {

// One line of text cut at the end with "…" when its width is less than the text needs.
// Its size hint is the whole text, its minimum width nothing, so a layout may narrow it.
// A new text repaints only this widget; the layout is asked again only when the text's width
// changes, so a read-out that keeps its width (digits in a fixed-pitch font) moves nothing else.
class ElidedLabel : public QWidget {
    Q_OBJECT
  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The text as drawn at the current width.
    QString shownText() const;
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int textWidth(const QString& text) const;

    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor m_color;
};

} // namespace kestrin
