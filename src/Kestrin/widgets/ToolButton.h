#pragma once

#include "tools/EditorTool.h"
#include "widgets/KestrinButtonStyle.h"
#include "widgets/KestrinButtonSurface.h"

#include <QColor>

#include <functional>

namespace kestrin {

// The square tool-picker button of the toolbar's tool rows and the Measurements panel: the
// tool's symbol on the shared button look, its title and key as tooltip. The icon follows the
// button's selected state in place; the caller decides that state and what a click does.
// The image, cutout and tidefill buttons are drawn dimmed but act like every other.
class ToolButton : public KestrinButtonStyle {
    Q_OBJECT
  public:
    ToolButton(ostrel::EditorTool tool, bool selected, std::function<void()> action, KestrinButtonSurface surface,
               QWidget* parent = nullptr);

    ostrel::EditorTool tool() const { return tool_; }
    // 0.45 for the dimmed tools, else 1.
    qreal drawnOpacity() const { return opacity_; }

    // The icon's colour for a state on a surface.
    static QColor iconColor(bool selected, KestrinButtonSurface surface);
    // The title, and the tool's key label in parentheses when it has one.
    static QString tooltip(ostrel::EditorTool tool);

  private:
    ostrel::EditorTool tool_;
    qreal opacity_;
};

} // namespace kestrin
