/*
 * Turns a choice made in a style control into a StyleEdit, a named function that is built first
 * and run later on a markup. The chosen value is captured by copy, so an edit does not depend on
 * the arguments that built it. The builders other than lineEnd go through styleEdit, directly or
 * by way of another builder, and so reach nothing but the markup's style. currentStyle works the
 * other way round: it finds the style to show, and barBold and barItalic take such a style to
 * decide the new state.
 */
#include "workspace/StyleEdits.h"

#include "session/DocumentSession.h"
#include "workspace/WorkspaceModel.h"

namespace kestrin {

using ostrel::Markup;
using ostrel::MarkupKind;
using ostrel::MarkupLineEnding;
using ostrel::MarkupStrokePattern;
using ostrel::RGBA;

namespace {

// Every edit here changes the style only, except the line end, which may change the kind.
StyleEdit styleEdit(const char* actionName, std::function<void(ostrel::MarkupStyle&)> change) {
    return {QString::fromLatin1(actionName), [change = std::move(change)](Markup& m) { change(m.style); }};
}

} // namespace

namespace StyleEdits {

StyleEdit panelFill(const std::optional<RGBA>& color) {
    return styleEdit("Fill Color", [color](ostrel::MarkupStyle& s) { s.fill = color; });
}

StyleEdit barFill(const std::optional<RGBA>& color) {
    // An absent color clears the fill. Only the step's name depends on it here; the change itself
    // is the same as the panel's.
    return styleEdit(color ? "Fill Color" : "Fill", [color](ostrel::MarkupStyle& s) { s.fill = color; });
}

StyleEdit stroke(const RGBA& color) {
    return styleEdit("Stroke Color", [color](ostrel::MarkupStyle& s) { s.stroke = color; });
}

StyleEdit fontColor(const RGBA& color) {
    return styleEdit("Font Color", [color](ostrel::MarkupStyle& s) { s.fontColor = color; });
}

StyleEdit font(const QString& fontName) {
    return styleEdit("Font", [fontName](ostrel::MarkupStyle& s) { s.fontName = fontName; });
}

StyleEdit fontSize(int points) {
    return styleEdit("Font Size", [points](ostrel::MarkupStyle& s) { s.fontSize = double(points); });
}

StyleEdit lineWidth(double width) {
    return styleEdit("Line Width", [width](ostrel::MarkupStyle& s) { s.lineWidth = width; });
}

StyleEdit opacity(double opacity) {
    return styleEdit("Opacity", [opacity](ostrel::MarkupStyle& s) { s.opacity = opacity; });
}

StyleEdit lineStyle(MarkupStrokePattern pattern) {
    return styleEdit("Line Style", [pattern](ostrel::MarkupStyle& s) {
        s.pattern = pattern;
        // A cloud of intensity 0 would draw as a plain line.
        if (pattern == MarkupStrokePattern::cloud && s.cloudIntensity <= 0) {
            // An intensity already above 0 stays: 1 remains 1, while 0 becomes 2. Choosing another
            // pattern leaves the intensity alone, so a later return to the cloud finds the earlier
            // size.
            s.cloudIntensity = 2;
        }
    });
}

StyleEdit cloudSize(double intensity) {
    return styleEdit("Cloud Size", [intensity](ostrel::MarkupStyle& s) {
        s.cloudIntensity = intensity;
        s.pattern = MarkupStrokePattern::cloud;
    });
}

StyleEdit invertCloud(bool inverted) {
    return styleEdit("Invert Cloud", [inverted](ostrel::MarkupStyle& s) {
        s.cloudInverted = inverted;
        s.pattern = MarkupStrokePattern::cloud;
    });
}

StyleEdit lineStart(MarkupLineEnding ending) {
    return styleEdit("Line Start", [ending](ostrel::MarkupStyle& s) { s.lineStart = ending; });
}

StyleEdit lineEnd(MarkupLineEnding ending) {
    return {QStringLiteral("Line End"), [ending](Markup& m) {
                m.style.lineEnd = ending;
                // Only line and arrow swap with each other. A markup of another kind takes the new
                // ending and keeps its kind, and an arrow given a different arrowhead stays an
                // arrow.
                if (ending != MarkupLineEnding::none && m.kind == MarkupKind::line) {
                    m.kind = MarkupKind::arrow;
                } else if (ending == MarkupLineEnding::none && m.kind == MarkupKind::arrow) {
                    m.kind = MarkupKind::line;
                }
            }};
}

StyleEdit alignment(ostrel::MarkupTextAlignment alignment) {
    return styleEdit("Alignment", [alignment](ostrel::MarkupStyle& s) { s.textAlignment = alignment; });
}

StyleEdit panelBold(bool on) {
    return styleEdit("Bold", [on](ostrel::MarkupStyle& s) { s.setBold(on); });
}

StyleEdit panelItalic(bool on) {
    return styleEdit("Italic", [on](ostrel::MarkupStyle& s) { s.setItalic(on); });
}

StyleEdit barBold(const ostrel::MarkupStyle& current) {
    // The negation is worked out once, when the edit is built. If the current style is bold, a
    // mixed selection of bold and regular markups becomes regular throughout instead of each one
    // flipping.
    return panelBold(!current.isBold());
}

StyleEdit barItalic(const ostrel::MarkupStyle& current) {
    return panelItalic(!current.isItalic());
}

} // namespace StyleEdits

ostrel::MarkupStyle currentStyle(const DocumentSession* session, const WorkspaceModel& workspace) {
    if (session) {
        // The first selected markup in drawing order, found without copying the selection.
        const QSet<QUuid> selection = session->selection();
        if (!selection.isEmpty()) {
            for (const Markup& m : session->state().markups) {
                if (selection.contains(m.id)) {
                    return m.style;
                }
            }
        }
    }
    const std::optional<MarkupKind> kind = ostrel::markupKind(workspace.tool());
    if (!kind) {
        return ostrel::MarkupStyle::standard(MarkupKind::rectangle);
    }
    // The standard style is the fallback for a kind that has no entry in the map.
    return workspace.toolStyles().value(*kind, ostrel::MarkupStyle::standard(*kind));
}

} // namespace kestrin
