/*
 * Builds the panel's widgets and keeps the slider, the workspace's thumbnail width and the grid in
 * step. A slider move is written only to the workspace; when that signals a change, the slider is
 * set without an echo and the grid is told. Changes of the panel's width and of the current page
 * reach the grid through the same last step, applyState(). That step does nothing without a grid,
 * so install() has to come first.
 */
#include "panels/ThumbnailPanel.h"

#include "panels/ThumbnailGridView.h"
#include "session/DocumentSession.h"
#include "widgets/PanelParts.h"
#include "widgets/SymbolView.h"
#include "widgets/SystemColors.h"
#include "workspace/WorkspaceModel.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace kestrin {

ThumbnailPanel::ThumbnailPanel(DocumentSession* session, WorkspaceModel* workspace, QWidget* parent)
    : QWidget(parent), m_session(session), m_workspace(workspace) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("thumbnailSizeRow"));
    header->setToolTip(QStringLiteral("Thumbnail size"));
    header->setAutoFillBackground(true);
    QPalette colours = header->palette();
    colours.setColor(QPalette::Window, systemColor(SystemColor::controlBackground));
    header->setPalette(colours);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    auto* smaller = new SymbolView(QStringLiteral("square.grid.3x3"), 10, systemColor(SystemColor::secondaryLabel), header);
    smaller->setObjectName(QStringLiteral("thumbnailSmaller"));
    smaller->setToolTip(QStringLiteral("Smaller thumbnails (more columns)"));
    row->addWidget(smaller, 0, Qt::AlignVCenter);
    m_slider = new QSlider(Qt::Horizontal, header);
    m_slider->setObjectName(QStringLiteral("thumbnailSizeSlider"));
    // In slider steps this is 480 to 2000, for widths of 48 to 200 pixels.
    m_slider->setRange(48 * kSliderStepsPerPixel, 200 * kSliderStepsPerPixel);
    m_slider->setToolTip(QString::fromUtf8("Thumbnail size \u2014 defaults to a 3-column grid"));
    row->addWidget(m_slider, 1, Qt::AlignVCenter);
    auto* larger = new SymbolView(QStringLiteral("rectangle.portrait"), 11, systemColor(SystemColor::secondaryLabel), header);
    larger->setObjectName(QStringLiteral("thumbnailLarger"));
    larger->setToolTip(QStringLiteral("Larger thumbnails (fewer columns)"));
    row->addWidget(larger, 0, Qt::AlignVCenter);
    column->addWidget(header);
    column->addWidget(PanelParts::divider(this));

    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("thumbnailGridContainer"));
    auto* holder = new QVBoxLayout(m_container);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    column->addWidget(m_container, 1);

    // Without a workspace the slider stays at its minimum and moves nothing.
    if (m_workspace) {
        // Set before the connection below is made, so that opening the panel does not write a
        // rounded width back: 72.34 becomes step 723 here and stays 72.34 in the workspace.
        m_slider->setValue(int(std::lround(m_workspace->thumbnailWidth() * kSliderStepsPerPixel)));
        connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
            // The workspace may be destroyed while the panel and its slider live on; the QPointer
            // is null then.
            if (m_workspace) {
                m_workspace->setThumbnailWidth(double(value) / kSliderStepsPerPixel);
            }
        });
        connect(m_workspace, &WorkspaceModel::thumbnailWidthChanged, this, [this] {
            // Unblocked, setValue() would emit valueChanged and store the rounded step: a width of
            // 72.34 set elsewhere would turn into 72.3.
            const QSignalBlocker quiet(m_slider);
            m_slider->setValue(int(std::lround(m_workspace->thumbnailWidth() * kSliderStepsPerPixel)));
            applyState();
        });
        connect(m_workspace, &WorkspaceModel::leftPanelWidthChanged, this, &ThumbnailPanel::applyState);
    }
    if (m_session) {
        connect(m_session, &DocumentSession::currentPageIndexChanged, this, &ThumbnailPanel::applyState);
    }
    install();
    applyState();
}

ThumbnailPanel::~ThumbnailPanel() {
    // The grid outlives this panel: it goes back to its session, out of the container.
    if (m_grid && m_grid->parentWidget() == m_container) {
        m_grid->hide();
        // The QWidget destructor, which runs after this body, deletes the container and its
        // children; without a parent the grid is not among them.
        m_grid->setParent(nullptr);
    }
}

ThumbnailGridView* ThumbnailPanel::grid() const { return m_grid; }

void ThumbnailPanel::install() {
    if (!m_session) {
        return;
    }
    // The cast gives null both when the session has no grid yet and when it holds some other type;
    // either way a new grid is made and handed over.
    auto* grid = dynamic_cast<ThumbnailGridView*>(m_session->thumbnailGrid());
    if (!grid) {
        grid = new ThumbnailGridView(m_session);
        m_session->setThumbnailGrid(grid);
    }
    m_grid = grid;
    if (grid->parentWidget() != m_container) {
        grid->setParent(m_container);
        m_container->layout()->addWidget(grid);
        // Qt hides a widget when its parent changes, so a moved grid has to be shown again.
        grid->show();
    }
}

void ThumbnailPanel::applyState() {
    if (!m_grid || !m_session) {
        return;
    }
    // The fixed numbers stand in when there is no workspace, or when it has gone.
    const double width = m_workspace ? m_workspace->thumbnailWidth() : 72;
    const double panelWidth = m_workspace ? m_workspace->leftPanelWidth() : 248;
    m_grid->applyPanelState(width, panelWidth, m_session->currentPageIndex(), m_session->pdfDocument().pageCount());
}

} // namespace kestrin
