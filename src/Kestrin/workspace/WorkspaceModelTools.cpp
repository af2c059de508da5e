// Drawing in the workspace: the current tool and the context each pointer event gets, the
// author of new markups, the saved tool presets and the recently used colours.

#include "session/DocumentSession.h"
#include "workspace/SettingsStore.h"
#include "workspace/UiServices.h"
#include "workspace/WorkspaceModel.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace kestrin {

using ostrel::EditorTool;
using ostrel::MarkupKind;
using ostrel::RGBA;

namespace {

constexpr int recentColorsLimit = 12;

} // namespace

void WorkspaceModel::selectTool(EditorTool tool) {
    setTool(tool);
    if (DocumentSession* session = active()) {
        session->cancelInteraction();
        session->setStatusHint(QString());
    }
    if (ostrel::markupKind(tool)) {
        setRightPanel(ostrel::SidePanel::properties);
    }
}

ostrel::ToolContext WorkspaceModel::toolContext() const {
    ostrel::ToolContext context;
    context.tool = m_tool;
    const std::optional<MarkupKind> kind = ostrel::markupKind(m_tool);
    if (kind) {
        context.style = m_toolStyles.value(*kind, ostrel::MarkupStyle::standard(*kind));
        if (const auto subject = m_subjectOverrides.constFind(*kind); subject != m_subjectOverrides.cend()) {
            context.subject = *subject;
        }
    } else {
        context.style = ostrel::MarkupStyle::standard(MarkupKind::rectangle);
    }
    // The typewriter writes plain text: its colour is the font's, without box or border.
    if (m_tool == EditorTool::typewriter) {
        context.style.stroke = context.style.fontColor;
        context.style.fill = std::nullopt;
        context.style.lineWidth = 0;
    }
    context.author = authorName();
    context.shift = false;
    context.scaleFactor = 1;
    context.snapGrid = m_snapToGrid;
    context.snapContent = m_snapToContent;
    context.snapMarkup = m_snapToMarkup;
    context.reuse = m_reuseMarkup;
    return context;
}

QString WorkspaceModel::authorName() const {
    const QString stored = m_settings.value(Settings::authorName).value_or(QString()).trimmed();
    if (!stored.isEmpty()) {
        return stored;
    }
    if (!m_fullNameRead) {
        m_fullNameRead = m_fullName ? m_fullName().trimmed() : QString();
    }
    const QString& fullName = *m_fullNameRead;
    return fullName.isEmpty() ? QStringLiteral("Author") : fullName;
}

void WorkspaceModel::followToolRequests(DocumentSession& session) {
    // Every tab's request counts, not only the active one's: a commit in a tiled pane that is
    // not active must still return to the pointer. Taken after the event that raised it, and
    // only while it is still set.
    const QPointer<DocumentSession> watched(&session);
    connect(&session, &DocumentSession::toolRequestChanged, this, [this, watched] {
        if (!watched || !watched->toolRequest()) {
            return;
        }
        QTimer::singleShot(0, this, [this, watched] {
            if (!watched) {
                return;
            }
            if (const std::optional<EditorTool> tool = watched->toolRequest()) {
                selectTool(*tool);
                watched->setToolRequest(std::nullopt);
            }
        });
    });
}

void WorkspaceModel::carryOverAuthorName() {
    // An empty name under our key is the user's choice and blocks the carry-over.
    if (m_settings.value(Settings::authorName)) {
        return;
    }
    if (const std::optional<QString> former = m_settings.value(Settings::formerAuthorName)) {
        m_settings.setValue(Settings::authorName, *former);
    }
}

void WorkspaceModel::captureTool(const ostrel::Markup& markup) {
    setGearbin(m_gearbin.adding(ostrel::GearbinTool::captured(markup, std::nullopt, m_clock())));
    m_store.save(m_gearbin);
    setRightPanel(ostrel::SidePanel::tools);
}

void WorkspaceModel::apply(const ostrel::GearbinTool& preset) {
    std::optional<EditorTool> tool;
    for (EditorTool candidate : ostrel::allCases<EditorTool>()) {
        if (ostrel::markupKind(candidate) == preset.kind) {
            tool = candidate;
            break;
        }
    }
    if (!tool) {
        return;
    }
    QMap<MarkupKind, ostrel::MarkupStyle> styles = m_toolStyles;
    styles.insert(preset.kind, preset.style);
    setToolStyles(styles);
    QMap<MarkupKind, QString> subjects = m_subjectOverrides;
    subjects.insert(preset.kind, preset.subject);
    setSubjectOverrides(subjects);
    if (DocumentSession* session = active()) {
        session->setSelection({});
    }
    selectTool(*tool);
}

void WorkspaceModel::removeTool(const QUuid& id) {
    setGearbin(m_gearbin.removing(id));
    m_store.save(m_gearbin);
}

void WorkspaceModel::restoreDefaultTools() {
    // Presets this version cannot show are not its to drop.
    ostrel::Gearbin restored = ostrel::Gearbin::defaults();
    restored.unknownKinds = m_gearbin.unknownKinds;
    setGearbin(restored);
    m_store.saveKeepingBackup(m_gearbin);
}

void WorkspaceModel::removeToolAfterAsking(const QUuid& id) {
    const auto tool = std::find_if(m_gearbin.tools.cbegin(), m_gearbin.tools.cend(),
                                   [&](const ostrel::GearbinTool& each) { return each.id == id; });
    if (tool == m_gearbin.tools.cend()) {
        return;
    }
    if (m_ui.confirm(AlertText::deleteTool(tool->name), QStringLiteral("Delete"), ActionKind::destructive)) {
        removeTool(id);
    }
}

void WorkspaceModel::restoreDefaultToolsAfterAsking() {
    if (m_ui.confirm(AlertText::restoreDefaultTools(), QStringLiteral("Restore"), ActionKind::destructive)) {
        restoreDefaultTools();
    }
}

void WorkspaceModel::rememberColor(const RGBA& color) {
    // A (nearly) transparent colour is no colour to offer again.
    if (!(color.a > 0.01)) {
        return;
    }
    const QString hex = color.hexRGB();
    QList<RGBA> colors = m_recentColors;
    colors.removeIf([&](const RGBA& c) { return c.hexRGB() == hex; });
    colors.prepend(color.withAlpha(1));
    if (colors.size() > recentColorsLimit) {
        colors.resize(recentColorsLimit);
    }
    setRecentColors(colors);
    QStringList stored;
    for (const RGBA& c : std::as_const(m_recentColors)) {
        stored.append(c.hexRGB());
    }
    m_settings.setValue(Settings::recentColors, stored);
}

void WorkspaceModel::restoreRecentColors() {
    QList<RGBA> colors;
    for (const QString& text : m_settings.value(Settings::recentColors).value_or(QStringList())) {
        if (const std::optional<RGBA> color = RGBA::fromHex(text, 1)) {
            colors.append(*color);
        }
    }
    setRecentColors(colors);
}

} // namespace kestrin
