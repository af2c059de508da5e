/*
 * Chooses and builds the widget that fills a side panel for a given session and workspace. The
 * switch covers panels with a real view, and the remaining ones share a placeholder that shows
 * text. Nothing is cached here, so a second call for the same panel yields a second, independent
 * widget.
 */
#include "chrome/EditorSplit.h"

#include "panels/BookmarkPanel.h"
#include "panels/FileAccessPanel.h"
#include "panels/GearbinPanel.h"
#include "panels/MarkupsListPanel.h"
#include "panels/MeasurementsPanel.h"
#include "panels/PlaceholderPanel.h"
#include "panels/PropertiesPanel.h"
#include "panels/SearchPanel.h"
#include "panels/ThumbnailPanel.h"

namespace kestrin {

QWidget* EditorSplit::panelBody(ostrel::SidePanel panel, DocumentSession& session, WorkspaceModel& workspace) {
    using enum ostrel::SidePanel;
    switch (panel) {
    case thumbnails:
        return new ThumbnailPanel(&session, &workspace);
    case bookmarks:
        return new BookmarkPanel(&session);
    case fileAccess:
        return new FileAccessPanel(workspace);
    case search:
        return new SearchPanel(&session);
    case properties:
        return new PropertiesPanel(workspace, &session);
    case measurements:
        return new MeasurementsPanel(session, workspace);
    case tools:
        return new GearbinPanel(session, workspace);
    case markups:
        return new MarkupsListPanel(&session);
    case layers:
    case spaces:
    case signatures:
    case links:
    case sets:
    case hubwell:
    case forms:
    case flags:
    case modelTree:
    case javascript:
        break;
    }
    // The lookup may hold no text for a panel. The placeholder then falls back to the panel's
    // general title and an empty detail line.
    const std::optional<PlaceholderPanel::Texts> texts = PlaceholderPanel::texts(panel);
    return new PlaceholderPanel(texts ? texts->title : ostrel::title(panel), texts ? texts->detail : QString());
}

} // namespace kestrin
