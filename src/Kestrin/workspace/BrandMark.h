#pragma once

#include <QIcon>
#include <QWidget>

class QSvgRenderer;

namespace kestrin {

// The program's mark, drawn from its SVG to fit a square of the given side, centred. The same
// picture is the window icon and the desktop icon.
class BrandMark : public QWidget {
    Q_OBJECT
  public:
    explicit BrandMark(int size, QWidget* parent = nullptr);

    // The mark as an icon, for windows.
    static QIcon icon();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QSvgRenderer* m_renderer;
};

} // namespace kestrin
