/*
 * Shows a strip of panel tabs above one exchangeable body and reports clicks through callbacks
 * instead of changing its own selection. The owner answers a click by calling setSelected, which
 * recolours the tabs, and setBody, which swaps the widget below. Between calls the vertical layout
 * holds three items: the tab row, the divider, then either the body or a stretch in its place.
 * setBody and takeBody exchange that third item between them, so other code that adds to the
 * layout would break them.
 */
#include "chrome/BottomDock.h"

#include "widgets/KestrinButtonStyle.h"
#include "widgets/KestrinTooltip.h"
#include "widgets/PanelParts.h"
#include "widgets/SymbolView.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrin {

BottomDock::BottomDock(std::optional<ostrel::SidePanel> selected, std::function<void(ostrel::SidePanel)> onSelect,
                       std::function<void()> onHide, QWidget* parent)
    : QWidget(parent), m_selected(selected), m_onSelect(std::move(onSelect)) {
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, systemColor(SystemColor::windowBackground));
    setPalette(colors);

    auto* tabRow = new QWidget(this);
    tabRow->setObjectName(QStringLiteral("dockTabs"));
    tabRow->setFixedHeight(28);
    auto* row = new QHBoxLayout(tabRow);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    for (const ostrel::SidePanel panel : ostrel::bottomRail) {
        auto* button = new KestrinButtonStyle(false, KestrinButtonSurface::panel, 4, tabRow);
        auto* label = new QLabel(ostrel::title(panel));
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(8, 4, 8, 4);
        button->setLabel(label);
        button->setToolTip(kestrinTooltip(ostrel::title(panel), ostrel::shortcutKeys(panel)));
        button->setAccessibleName(ostrel::title(panel));
        button->setObjectName(QStringLiteral("dock.") + ostrel::name(panel));
        // A click leaves m_selected as it is; the tabs are restyled once the owner calls
        // setSelected.
        connect(button, &QAbstractButton::clicked, this, [this, panel] {
            if (m_onSelect) {
                m_onSelect(panel);
            }
        });
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_tabs.append({panel, button, label});
    }
    row->addStretch(1);
    m_hide = new KestrinButtonStyle(false, KestrinButtonSurface::panel, 3, tabRow);
    auto* chevron = new SymbolView(QStringLiteral("chevron.down"), 10, systemColor(SystemColor::label));
    chevron->setFixedSize(20, 18);
    m_hide->setLabel(chevron);
    m_hide->setFixedSize(20, 18);
    const QString hideHelp = kestrinTooltip(QStringLiteral("Hide bottom panel"), QStringLiteral("⌘⌥\\"));
    m_hide->setToolTip(hideHelp);
    m_hide->setAccessibleName(QStringLiteral("Hide bottom panel"));
    connect(m_hide, &QAbstractButton::clicked, this, [onHide = std::move(onHide)] {
        if (onHide) {
            onHide();
        }
    });
    row->addWidget(m_hide, 0, Qt::AlignVCenter);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(tabRow);
    m_column->addWidget(PanelParts::divider(this));
    // This is item 2, after the tab row (0) and the divider (1); setBody removes it by that index.
    m_column->addStretch(1);
    restyle();
}

void BottomDock::setSelected(std::optional<ostrel::SidePanel> panel) {
    if (m_selected != panel) {
        m_selected = panel;
        restyle();
    }
}

void BottomDock::setBody(QWidget* body) {
    // takeBody puts the stretch back, so item 2 is a stretch below whether or not there was a body
    // before. The old one is deleted later, as one of its own signals may have led here.
    if (QWidget* old = takeBody()) {
        old->deleteLater();
    }
    m_body = body;
    if (m_body) {
        m_body->setParent(this);
        // The stretch that stands in for a missing body goes while one is shown.
        delete m_column->takeAt(2);
        m_column->addWidget(m_body, 1);
        m_body->show();
    }
}

QWidget* BottomDock::takeBody() {
    QWidget* body = m_body;
    if (body) {
        // removeWidget takes the body out of the layout but not out of the dock: it stays a child
        // widget until the caller gives it another parent or deletes it.
        m_column->removeWidget(body);
        m_column->addStretch(1);
        m_body = nullptr;
    }
    return body;
}

KestrinButtonStyle* BottomDock::tab(ostrel::SidePanel panel) const {
    for (const Tab& tab : m_tabs) {
        if (tab.panel == panel) {
            return tab.button;
        }
    }
    return nullptr;
}

void BottomDock::restyle() {
    for (const Tab& tab : std::as_const(m_tabs)) {
        // An empty selection equals no panel, so every tab is then drawn unselected.
        const bool isSelected = m_selected == tab.panel;
        tab.button->setSelected(isSelected);
        tab.label->setFont(systemFont(11, isSelected ? QFont::DemiBold : QFont::Normal));
        QPalette colors = tab.label->palette();
        colors.setColor(QPalette::WindowText, isSelected ? QColor(Qt::white) : systemColor(SystemColor::label));
        tab.label->setPalette(colors);
    }
}

} // namespace kestrin
