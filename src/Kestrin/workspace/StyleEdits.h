#pragma once

#include "markup/Markup.h"
#include "markup/MarkupLineEnding.h"
#include "markup/MarkupStrokePattern.h"
#include "markup/MarkupStyle.h"
#include "markup/MarkupTextAlignment.h"
#include "markup/RGBA.h"

#include <QString>

#include <functional>
#include <optional>

namespace kestrin {

class DocumentSession;
class WorkspaceModel;

// One change of look made by a control of the style bar or the properties panel: what it does to
// a markup and the name of its undo step. WorkspaceModel::applyStyleEdit applies it to the
// selected markups, or to the current tool's default style when nothing is selected.
struct StyleEdit {
    QString actionName;
    std::function<void(ostrel::Markup&)> apply;
};

// Every style edit of the two style controls, so that both name and shape their steps alike.
// "Panel" and "bar" differ only where the two controls do.
namespace StyleEdits {

// Clearing the fill is undone as "Fill Color" from the panel, as "Fill" from the bar.
StyleEdit panelFill(const std::optional<ostrel::RGBA>& color);
StyleEdit barFill(const std::optional<ostrel::RGBA>& color);
StyleEdit stroke(const ostrel::RGBA& color);
StyleEdit fontColor(const ostrel::RGBA& color);
StyleEdit font(const QString& fontName);
StyleEdit fontSize(int points);
StyleEdit lineWidth(double width);
StyleEdit opacity(double opacity);
// The cloud choice gives a markup without cloud intensity the intensity 2.
StyleEdit lineStyle(ostrel::MarkupStrokePattern pattern);
// Both make the border cloudy.
StyleEdit cloudSize(double intensity);
StyleEdit invertCloud(bool inverted);
StyleEdit lineStart(ostrel::MarkupLineEnding ending);
// An end arrowhead turns a line into an arrow; no end ending turns an arrow into a line.
StyleEdit lineEnd(ostrel::MarkupLineEnding ending);
StyleEdit alignment(ostrel::MarkupTextAlignment alignment);
// The panel's switches hand over the new state; each markup keeps its own italic or bold state.
StyleEdit panelBold(bool on);
StyleEdit panelItalic(bool on);
// The bar's buttons toggle the state of the style the bar shows (currentStyle), so every edited
// markup gets the same new state.
StyleEdit barBold(const ostrel::MarkupStyle& current);
StyleEdit barItalic(const ostrel::MarkupStyle& current);

} // namespace StyleEdits

// The style the style bar shows: that of the first selected markup in drawing order, else the
// current tool's default style, else the standard style of its kind (of a rectangle for a tool
// that makes no markup). Reads only; `session` may be null.
ostrel::MarkupStyle currentStyle(const DocumentSession* session, const WorkspaceModel& workspace);

} // namespace kestrin
