#pragma once

#include "tools/EditorTool.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace kestrin {

class AdaptiveGridLayout;
class DocumentSession;
class ElidedLabel;
class ScaleMenu;
class ToolButton;
class WorkspaceModel;

// What measuring needs in one place, at the top left: the page's scale menu, a button per
// measuring tool in a grid that wraps with the width, the measurement of the lowest selected
// markup (when it has one) and the current page's size. Follows the session and the current
// tool in place. Its texts are cut to its width, so they never hold the panel wide.
//
// Holds the session weakly; the workspace must outlive the panel. Main thread only.
class MeasurementsPanel : public QWidget {
    Q_OBJECT

public:
    // The twelve measuring tools, in tool order.
    static QList<ostrel::EditorTool> defaultTools();

    MeasurementsPanel(DocumentSession& session, WorkspaceModel& workspace,
                      const QList<ostrel::EditorTool>& tools = defaultTools(), QWidget* parent = nullptr);

    ScaleMenu* scaleMenu() const { return m_scaleMenu; }
    const QList<ToolButton*>& toolButtons() const { return m_buttons; }
    AdaptiveGridLayout* toolGrid() const { return m_grid; }
    ElidedLabel* measurementLabel() const { return m_measurement; }
    ElidedLabel* pageSizeLabel() const { return m_pageSize; }

private:
    void refreshTools();
    void refreshMeasurement();
    void refreshPageSize();

    QPointer<DocumentSession> m_session;
    WorkspaceModel& m_workspace;
    ScaleMenu* m_scaleMenu = nullptr;
    AdaptiveGridLayout* m_grid = nullptr;
    QList<ToolButton*> m_buttons;
    ElidedLabel* m_measurement = nullptr;
    ElidedLabel* m_pageSize = nullptr;
};

} // namespace kestrin
