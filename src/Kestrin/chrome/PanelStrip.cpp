/*
 * Builds a narrow column of icon buttons inside a scroll area and keeps their look in step with
 * the selected panel. The constructor fills m_entries, one entry per given panel in the given
 * order, and button() and restyle() walk that list. A click goes out through the callback without
 * touching m_selected; the highlight moves when setSelected is called with a different value.
 */
#include "chrome/PanelStrip.h"

#include "session/ShortcutKeys.h"
#include "widgets/KestrinButtonStyle.h"
#include "widgets/SymbolView.h"
#include "widgets/SystemColors.h"

#include <QEvent>
#include <QVBoxLayout>

namespace kestrin {

namespace {

constexpr int stripWidth = 40;
constexpr int buttonSize = 28;
constexpr int symbolSize = 14;

} // namespace

PanelStrip::PanelStrip(QList<ostrel::SidePanel> panels, std::optional<ostrel::SidePanel> selected,
                       std::function<void(ostrel::SidePanel)> onToggle, QWidget* parent)
    : QScrollArea(parent), m_selected(selected), m_onToggle(std::move(onToggle)) {
    setFixedWidth(stripWidth);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, systemColor(SystemColor::controlBackground));
    setPalette(colors);
    viewport()->setAutoFillBackground(false);

    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(4);
    for (const ostrel::SidePanel panel : panels) {
        auto* button = new KestrinButtonStyle(false, KestrinButtonSurface::panel, 6, column);
        auto* symbol = new SymbolView(ostrel::symbol(panel), symbolSize, QColor());
        symbol->setFixedSize(buttonSize, buttonSize);
        button->setLabel(symbol);
        button->setFixedSize(buttonSize, buttonSize);
        button->setToolTip(ShortcutKeys::panelHelp(panel));
        button->setAccessibleName(ostrel::title(panel));
        button->setObjectName(QStringLiteral("strip.") + ostrel::name(panel));
        // The panel is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(button, &QAbstractButton::clicked, this, [this, panel] {
            if (m_onToggle) {
                m_onToggle(panel);
            }
        });
        layout->addWidget(button, 0, Qt::AlignHCenter);
        m_entries.append({panel, button, symbol});
    }
    layout->addStretch(1);
    setWidget(column);
    // The symbols were made with an invalid colour, so this first pass gives them their real one
    // along with the selection.
    restyle();
}

void PanelStrip::setSelected(std::optional<ostrel::SidePanel> panel) {
    if (m_selected != panel) {
        m_selected = panel;
        restyle();
    }
}

// A linear search; the first entry wins if the same panel was given twice.
KestrinButtonStyle* PanelStrip::button(ostrel::SidePanel panel) const {
    for (const Entry& entry : m_entries) {
        if (entry.panel == panel) {
            return entry.button;
        }
    }
    return nullptr;
}

void PanelStrip::changeEvent(QEvent* event) {
    // Symbol colours are stored values that do not follow the palette, so they are set again when
    // it changes. The constructor's own setPalette can land here before any button exists, hence
    // the check for an empty list.
    if (event->type() == QEvent::PaletteChange && !m_entries.isEmpty()) {
        restyle();
    }
    QScrollArea::changeEvent(event);
}

void PanelStrip::restyle() {
    for (const Entry& entry : std::as_const(m_entries)) {
        // An empty optional equals no panel, so without a selection every button is drawn
        // unselected.
        const bool isSelected = m_selected == entry.panel;
        entry.button->setSelected(isSelected);
        entry.symbol->setColor(isSelected ? QColor(Qt::white) : systemColor(SystemColor::label));
    }
}

} // namespace kestrin
