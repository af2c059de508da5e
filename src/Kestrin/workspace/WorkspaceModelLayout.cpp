// The side-panel layout of the workspace: which panel each edge shows, the panel an edge opens
// with again, the sizes and the tile mode, kept in the settings between runs.

#include "workspace/SettingsStore.h"
#include "workspace/WorkspaceModel.h"

#include <algorithm>

namespace kestrin {

using ostrel::PanelEdge;
using ostrel::SidePanel;

namespace {

// Raised to the lower bound first, so NaN (which compares false) ends at the lower bound.
double clamped(double value, double lower, double upper) {
    // A width of 300 with bounds 48 and 200 stays 300 after the max and becomes 200 after the min;
    // 10 becomes 48.
    return std::min(upper, std::max(lower, value));
}

constexpr double thumbnailWidthMin = 48;
constexpr double thumbnailWidthMax = 200;

} // namespace

// What one edge keeps: its panel, its last panel, their keys and what it starts with.
struct WorkspaceModel::EdgeLayout {
    // Pointers to members rather than values: the entry says where an edge keeps its state, and
    // each use applies it to a model with this->*. One entry therefore serves every model.
    std::optional<SidePanel> WorkspaceModel::*panel;
    SidePanel WorkspaceModel::*last;
    void (WorkspaceModel::*changed)();
    // Written only while a panel is shown, whereas lastKey is written on collapse too.
    StringSetting panelKey;
    StringSetting lastKey;
    FlagSetting collapsedKey;
    // Used when the settings hold neither a collapse nor a usable panel; empty means the edge
    // starts collapsed.
    std::optional<SidePanel> startPanel;
    SidePanel startLast;
};

// The three entries are built on the first call and live until the program ends, so callers may
// hold the reference. The initialisers are positional and must follow the field order of
// EdgeLayout.
const WorkspaceModel::EdgeLayout& WorkspaceModel::edgeLayout(PanelEdge edge) {
    static const EdgeLayout left{&WorkspaceModel::m_leftPanel,
                                 &WorkspaceModel::m_lastLeftPanel,
                                 &WorkspaceModel::leftPanelChanged,
                                 Settings::leftPanel,
                                 Settings::lastLeftPanel,
                                 Settings::leftPanelCollapsed,
                                 SidePanel::thumbnails,
                                 SidePanel::thumbnails};
    static const EdgeLayout right{&WorkspaceModel::m_rightPanel,
                                  &WorkspaceModel::m_lastRightPanel,
                                  &WorkspaceModel::rightPanelChanged,
                                  Settings::rightPanel,
                                  Settings::lastRightPanel,
                                  Settings::rightPanelCollapsed,
                                  std::nullopt,
                                  SidePanel::properties};
    static const EdgeLayout bottom{&WorkspaceModel::m_bottomPanel,
                                   &WorkspaceModel::m_lastBottomPanel,
                                   &WorkspaceModel::bottomPanelChanged,
                                   Settings::bottomPanel,
                                   Settings::lastBottomPanel,
                                   Settings::bottomPanelCollapsed,
                                   SidePanel::markups,
                                   SidePanel::markups};
    switch (edge) {
    case PanelEdge::left:
        return left;
    case PanelEdge::right:
        return right;
    case PanelEdge::bottom:
        return bottom;
    }
    // Reached only by a value outside the enumerators.
    return left;
}

void WorkspaceModel::setLeftPanel(const std::optional<SidePanel>& panel) {
    setEdgePanel(PanelEdge::left, panel);
}
void WorkspaceModel::setRightPanel(const std::optional<SidePanel>& panel) {
    setEdgePanel(PanelEdge::right, panel);
}
void WorkspaceModel::setBottomPanel(const std::optional<SidePanel>& panel) {
    setEdgePanel(PanelEdge::bottom, panel);
}

void WorkspaceModel::setEdgePanel(PanelEdge edge, const std::optional<SidePanel>& panel) {
    const EdgeLayout& layout = edgeLayout(edge);
    // The signal goes out before anything is stored, so a directly connected slot sees the new
    // panel while the edge's last panel and the settings may still be the old ones.
    publish(this->*layout.panel, panel, layout.changed);
    // Stored on every assignment, also of the same panel: the stored layout follows the model.
    if (!m_isRestoringLayout) {
        persistEdge(edge);
    }
}

void WorkspaceModel::persistEdge(PanelEdge edge) {
    const EdgeLayout& layout = edgeLayout(edge);
    // Read from the member, not passed in: if a slot changed the panel again during the signal,
    // the newest state is stored.
    const std::optional<SidePanel> shown = this->*layout.panel;
    m_settings.setValue(layout.collapsedKey, !shown.has_value());
    if (!shown) {
        // The panel key keeps the last shown panel; the flag decides at the next start.
        m_settings.setValue(layout.lastKey, ostrel::name(this->*layout.last));
        return;
    }
    m_settings.setValue(layout.panelKey, ostrel::name(*shown));
    m_settings.setValue(layout.lastKey, ostrel::name(*shown));
    // Runs only when the layout is persisted, so restorePanelLayout() has to set the last panel
    // itself.
    this->*layout.last = *shown;
}

void WorkspaceModel::setTileMode(ostrel::TileMode mode) {
    publish(m_tileMode, mode, &WorkspaceModel::tileModeChanged);
    if (!m_isRestoringLayout) {
        m_settings.setValue(Settings::tileMode, ostrel::name(m_tileMode));
    }
}

void WorkspaceModel::toggleEdge(PanelEdge edge) {
    const EdgeLayout& layout = edgeLayout(edge);
    const std::optional<SidePanel> shown = this->*layout.panel;
    if (!shown) {
        setEdgePanel(edge, this->*layout.last);
        return;
    }
    // Set before the collapse, because persistEdge() then writes this member under lastKey. It can
    // differ from the shown panel, for instance after a restore that fell back to the start panel.
    this->*layout.last = *shown;
    setEdgePanel(edge, std::nullopt);
}

void WorkspaceModel::toggle(SidePanel panel) {
    const PanelEdge edge = ostrel::edge(panel);
    const EdgeLayout& layout = edgeLayout(edge);
    // An empty optional equals no panel, so a collapsed edge goes on to show the panel, as does an
    // edge showing a different one.
    if (this->*layout.panel == panel) {
        this->*layout.last = panel;
        setEdgePanel(edge, std::nullopt);
        return;
    }
    setEdgePanel(edge, panel);
    // persistEdge() has already done this, except while a layout is being restored, when it is not
    // called.
    this->*layout.last = panel;
}

void WorkspaceModel::setThumbnailWidth(double width) {
    publish(m_thumbnailWidth, clamped(width, thumbnailWidthMin, thumbnailWidthMax),
            &WorkspaceModel::thumbnailWidthChanged);
    // Stores the clamped member, not the argument, and does so even during a restore.
    m_settings.setValue(Settings::thumbnailWidth, m_thumbnailWidth);
}

// Writes the sizes without checking their range; restorePanelLayout() clamps whatever it reads
// back.
void WorkspaceModel::persistPanelSizes() {
    m_settings.setValue(Settings::leftPanelWidth, m_leftPanelWidth);
    m_settings.setValue(Settings::rightPanelWidth, m_rightPanelWidth);
    m_settings.setValue(Settings::bottomPanelHeight, m_bottomPanelHeight);
    m_settings.setValue(Settings::thumbnailWidth, m_thumbnailWidth);
}

std::optional<SidePanel> WorkspaceModel::sidePanel(const StringSetting& key, PanelEdge edge) const {
    const std::optional<QString> stored = m_settings.value(key);
    if (!stored) {
        return std::nullopt;
    }
    const std::optional<SidePanel> panel = ostrel::fromName<SidePanel>(*stored);
    // An unknown name or a panel belonging to another edge counts as nothing stored, so the
    // caller's fallback applies.
    if (!panel || ostrel::edge(*panel) != edge) {
        return std::nullopt;
    }
    return panel;
}

void WorkspaceModel::restorePanelLayout() {
    // Keeps the setters used below from writing half-restored state over the settings still to be
    // read. Change signals are emitted all the same. The flag must be cleared on every way out, or
    // later panel and tile changes would no longer be stored.
    m_isRestoringLayout = true;

    if (const std::optional<QString> mode = m_settings.value(Settings::tileMode)) {
        if (const std::optional<ostrel::TileMode> tile = ostrel::fromName<ostrel::TileMode>(*mode)) {
            setTileMode(*tile);
        }
    }

    // SettingsStore reads NaN as absent: it would slip past both bounds.
    const auto size = [this](NumberSetting key, double fallback, double lower, double upper) {
        // The fallback is clamped too. A stored left width of 900 comes back as 480, a missing one
        // as 248.
        return clamped(m_settings.value(key).value_or(fallback), lower, upper);
    };
    setLeftPanelWidth(size(Settings::leftPanelWidth, 248, 160, 480));
    setRightPanelWidth(size(Settings::rightPanelWidth, 320, 240, 520));
    setBottomPanelHeight(size(Settings::bottomPanelHeight, 210, 110, 480));
    // Published directly because setThumbnailWidth() would store the value regardless of the
    // restoring flag.
    publish(m_thumbnailWidth, size(Settings::thumbnailWidth, 72, thumbnailWidthMin, thumbnailWidthMax),
            &WorkspaceModel::thumbnailWidthChanged);

    // A loop of its own, so that slots run by the panel signals of the next loop find the last
    // panels of all three edges already read.
    for (PanelEdge edge : {PanelEdge::left, PanelEdge::right, PanelEdge::bottom}) {
        const EdgeLayout& layout = edgeLayout(edge);
        this->*layout.last = sidePanel(layout.lastKey, edge).value_or(layout.startLast);
    }
    for (PanelEdge edge : {PanelEdge::left, PanelEdge::right, PanelEdge::bottom}) {
        const EdgeLayout& layout = edgeLayout(edge);
        // The collapse is checked first since the panel key still names the panel shown before it.
        if (m_settings.value(layout.collapsedKey)) {
            setEdgePanel(edge, std::nullopt);
        } else if (const std::optional<SidePanel> stored = sidePanel(layout.panelKey, edge)) {
            setEdgePanel(edge, stored);
            // The shown panel overrides the last panel read above, should the two stored names
            // disagree.
            this->*layout.last = *stored;
        } else {
            setEdgePanel(edge, layout.startPanel);
        }
    }

    m_isRestoringLayout = false;
}

} // namespace kestrin
