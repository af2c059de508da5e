#pragma once

#include "view/SidePanel.h"

#include <QList>
#include <QScrollArea>

#include <functional>
#include <optional>

namespace kestrin {

class KestrinButtonStyle;
class SymbolView;

// The icon strip of one window edge: a button per panel of its rail, the shown panel's filled.
// A click hands the panel to onToggle; what the edge then shows is the caller's business, told
// back through setSelected, which restyles the buttons in place. Scrolls without scroll bars
// when the window is too low for every button.
class PanelStrip : public QScrollArea {
    Q_OBJECT
  public:
    PanelStrip(QList<ostrel::SidePanel> panels, std::optional<ostrel::SidePanel> selected,
               std::function<void(ostrel::SidePanel)> onToggle, QWidget* parent = nullptr);

    std::optional<ostrel::SidePanel> selected() const { return m_selected; }
    void setSelected(std::optional<ostrel::SidePanel> panel);

    // The panel's button; null when the strip does not offer it.
    KestrinButtonStyle* button(ostrel::SidePanel panel) const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    struct Entry {
        ostrel::SidePanel panel;
        KestrinButtonStyle* button;
        SymbolView* symbol;
    };
    void restyle();

    QList<Entry> m_entries;
    std::optional<ostrel::SidePanel> m_selected;
    std::function<void(ostrel::SidePanel)> m_onToggle;
};

} // namespace kestrin
