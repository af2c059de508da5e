#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace kestrin {

class KestrinButtonStyle;

// The frame of a side panel: a 28-pixel header with the title and a close button, a divider,
// then the panel's body filling the rest, on the window background. Panels never draw a frame
// or title of their own. The close button only calls onClose; removing the panel is the
// caller's business, and must wait until the click has returned (deleteLater).
class PanelContainer : public QWidget {
    Q_OBJECT
  public:
    PanelContainer(const QString& title, std::function<void()> onClose, QWidget* content, QWidget* parent = nullptr);

    QString title() const;
    QWidget* content() const { return m_content; }
    KestrinButtonStyle* closeButton() const { return m_close; }

  private:
    QLabel* m_title;
    KestrinButtonStyle* m_close;
    QWidget* m_content;
};

} // namespace kestrin
