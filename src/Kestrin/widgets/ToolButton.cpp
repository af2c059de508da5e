/*
 * Builds a fixed 26 × 24 button whose icon child asks the button for its selected state and
 * surface at each paint. The constructor derives name, symbol, tooltip and dimming from the tool,
 * and forwards clicks to the caller's action.
 */
#include "widgets/ToolButton.h"

#include "tools/OstrelShortcuts.h"
#include "widgets/KestrinTooltip.h"
#include "widgets/SymbolIcons.h"
#include "widgets/SystemColors.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace kestrin {

namespace {

constexpr int iconSize = 14;

// The tool's symbol, coloured by the button's state at paint time, so a change of the selected
// look repaints it without the caller knowing the label.
class ToolIcon : public QWidget {
  public:
    ToolIcon(const QString& symbol, const KestrinButtonStyle* button) : symbol_(symbol), button_(button) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor color = ToolButton::iconColor(button_->isSelected(), button_->surface());
        const QPixmap icon = SymbolIcons::pixmap(symbol_, iconSize, color, devicePixelRatioF());
        // Half pixels are allowed when centring; in the 26 × 24 label the icon starts at (6, 5).
        painter.drawPixmap(QPointF((width() - iconSize) / 2.0, (height() - iconSize) / 2.0), icon);
    }

  private:
    QString symbol_;
    const KestrinButtonStyle* button_;
};

bool isDimmed(ostrel::EditorTool tool) {
    using enum ostrel::EditorTool;
    return tool == image || tool == cutout || tool == tidefill;
}

} // namespace

ToolButton::ToolButton(ostrel::EditorTool tool, bool selected, std::function<void()> action,
                       KestrinButtonSurface surface, QWidget* parent)
    : KestrinButtonStyle(selected, surface, 4, parent), tool_(tool), opacity_(isDimmed(tool) ? 0.45 : 1.0) {
    setObjectName(ostrel::name(tool));
    // The button is passed as the source of the state to paint, not as the icon's parent.
    auto* icon = new ToolIcon(ostrel::symbol(tool), this);
    icon->setFixedSize(26, 24);
    setLabel(icon);
    setFixedSize(26, 24);
    setToolTip(tooltip(tool));
    if (opacity_ < 1.0) {
        // The effect covers the whole button, its background included, not just the icon.
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(opacity_);
        setGraphicsEffect(effect);
    }
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // Calling an empty std::function throws, so a button without an action ignores clicks.
        if (action) {
            action();
        }
    });
}

QColor ToolButton::iconColor(bool selected, KestrinButtonSurface surface) {
    // Chrome icons are white whatever the palette; elsewhere only the selected icon is, and the
    // unselected one follows the label colour.
    if (surface == KestrinButtonSurface::chrome) {
        return withOpacity(Qt::white, selected ? 1.0 : 0.88);
    }
    return selected ? QColor(Qt::white) : withOpacity(systemColor(SystemColor::label), 0.9);
}

QString ToolButton::tooltip(ostrel::EditorTool tool) {
    return kestrinTooltip(ostrel::title(tool), ostrel::OstrelShortcuts::label(tool));
}

} // namespace kestrin
