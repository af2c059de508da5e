/*
 * Stacks a scale menu, a grid of tool buttons and two text lines, and keeps them current through
 * signals. A click on a button goes to the workspace, whose toolChanged comes back to
 * refreshTools, so the workspace's tool decides which button is marked. The two texts are read
 * afresh from the session: the measurement at selection and state changes, the page size when the
 * current page changes.
 */
#include "panels/MeasurementsPanel.h"

#include "panels/AdaptiveGridLayout.h"
#include "panels/ScaleMenu.h"
#include "session/DocumentSession.h"
#include "widgets/ElidedLabel.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"
#include "widgets/ToolButton.h"
#include "workspace/WorkspaceModel.h"

#include <QVBoxLayout>

namespace kestrin {

QList<ostrel::EditorTool> MeasurementsPanel::defaultTools() {
    using enum ostrel::EditorTool;
    return {calibrate, length, polylength, perimeter, area, volume, diameter, radius, angle, count, cutout, tidefill};
}

MeasurementsPanel::MeasurementsPanel(DocumentSession& session, WorkspaceModel& workspace,
                                     const QList<ostrel::EditorTool>& tools, QWidget* parent)
    : QWidget(parent), m_session(&session), m_workspace(workspace) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    // As wide as its label, cut to the panel's width.
    m_scaleMenu = new ScaleMenu(session, workspace, this);
    column->addWidget(m_scaleMenu, 0, Qt::AlignLeft);

    auto* grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("measurementTools"));
    m_grid = new AdaptiveGridLayout(36, 4, grid);
    // Each button starts with its selected state, so the constructor need not call refreshTools as
    // it calls the other two. The callback keeps its own copy of the tool, since the loop variable
    // is gone when a click comes.
    for (const ostrel::EditorTool tool : tools) {
        auto* button = new ToolButton(
            tool, tool == m_workspace.tool(), [this, tool] { m_workspace.selectTool(tool); }, KestrinButtonSurface::panel,
            grid);
        m_grid->addWidget(button);
        m_buttons.append(button);
    }
    column->addWidget(grid);

    m_measurement = new ElidedLabel(this);
    m_measurement->setObjectName(QStringLiteral("selectedMeasurement"));
    QFont semibold = textFont(TextStyle::callout);
    semibold.setWeight(QFont::DemiBold);
    m_measurement->setFont(semibold);
    column->addWidget(m_measurement);

    m_pageSize = new ElidedLabel(this);
    m_pageSize->setFont(textFont(TextStyle::caption));
    m_pageSize->setColor(systemColor(SystemColor::secondaryLabel));
    m_pageSize->setObjectName(QStringLiteral("pageSize"));
    column->addWidget(m_pageSize);
    column->addStretch(1);

    connect(&m_workspace, &WorkspaceModel::toolChanged, this, &MeasurementsPanel::refreshTools);
    connect(&session, &DocumentSession::selectionChanged, this, &MeasurementsPanel::refreshMeasurement);
    // Markups are remeasured when they change and when their page's scale does.
    connect(&session, &DocumentSession::stateChanged, this, &MeasurementsPanel::refreshMeasurement);
    connect(&session, &DocumentSession::currentPageIndexChanged, this, &MeasurementsPanel::refreshPageSize);
    refreshMeasurement();
    refreshPageSize();
}

void MeasurementsPanel::refreshTools() {
    const ostrel::EditorTool current = m_workspace.tool();
    for (ToolButton* button : std::as_const(m_buttons)) {
        button->setSelected(button->tool() == current);
    }
}

void MeasurementsPanel::refreshMeasurement() {
    std::optional<QString> shown;
    if (m_session) {
        const QList<ostrel::Markup> selected = m_session->selectedMarkups();
        // Only the first selected markup counts, even when several are selected; if it has no
        // measurement, the line is hidden although a later one may have one.
        if (!selected.isEmpty() && selected.first().measurement) {
            shown = selected.first().measurement->display;
        }
    }
    m_measurement->setText(shown.value_or(QString()));
    // Hiding takes the label out of the layout, so the page size moves up instead of leaving a
    // blank line.
    m_measurement->setVisible(shown.has_value());
}

// A page size once shown stays when the session is gone.
void MeasurementsPanel::refreshPageSize() {
    if (m_session) {
        m_pageSize->setText(QStringLiteral("Page size ") + m_session->pageSizeText());
    }
}

} // namespace kestrin
