#include "chrome/EditorSplit.h"

#include "panels/BookmarkPanel.h"
#include "panels/MarkupsListPanel.h"
#include "panels/PlaceholderPanel.h"
#include "panels/SearchPanel.h"

namespace kestrin {

namespace {

// The body of a panel whose view is not built yet.
QWidget* emptyBody() {
    return new QWidget;
}

} // namespace

QWidget* EditorSplit::panelBody(ostrel::SidePanel panel, DocumentSession& session, WorkspaceModel& workspace) {
    Q_UNUSED(workspace);
    using enum ostrel::SidePanel;
    switch (panel) {
    case thumbnails:
        return emptyBody();
    case bookmarks:
        return new BookmarkPanel(&session);
    case fileAccess:
        return emptyBody();
    case search:
        return new SearchPanel(&session);
    case properties:
        return emptyBody();
    case measurements:
        return emptyBody();
    case tools:
        return emptyBody();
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
    const std::optional<PlaceholderPanel::Texts> texts = PlaceholderPanel::texts(panel);
    return new PlaceholderPanel(texts ? texts->title : ostrel::title(panel), texts ? texts->detail : QString());
}

} // namespace kestrin
