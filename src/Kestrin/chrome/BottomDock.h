#pragma once

#include "view/SidePanel.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace kestrin {

class KestrinButtonStyle;

// The dock under the navigation bar: a row of tabs, one per panel of the bottom rail, with the
// hide chevron at its end, a divider, then the shown panel's body. A tab click hands its panel
// to onSelect (choosing the shown tab again keeps it); the chevron calls onHide. The owner
// decides what shows: setSelected restyles the tabs in place, setBody puts a body under them.
class BottomDock : public QWidget {
    Q_OBJECT
  public:
    BottomDock(std::optional<ostrel::SidePanel> selected, std::function<void(ostrel::SidePanel)> onSelect,
               std::function<void()> onHide, QWidget* parent = nullptr);

    std::optional<ostrel::SidePanel> selected() const { return m_selected; }
    void setSelected(std::optional<ostrel::SidePanel> panel);

    // The body under the tabs; the dock takes it. Null leaves the space empty.
    QWidget* body() const { return m_body; }
    void setBody(QWidget* body);
    // Hands the body back to the caller, out of the dock's layout; null when there is none.
    QWidget* takeBody();

    KestrinButtonStyle* tab(ostrel::SidePanel panel) const;
    KestrinButtonStyle* hideButton() const { return m_hide; }

  private:
    struct Tab {
        ostrel::SidePanel panel;
        KestrinButtonStyle* button;
        QLabel* label;
    };
    void restyle();

    QList<Tab> m_tabs;
    KestrinButtonStyle* m_hide = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    std::optional<ostrel::SidePanel> m_selected;
    std::function<void(ostrel::SidePanel)> m_onSelect;
};

} // namespace kestrin
