/*
 * Lists the workspace's tool presets with a colour swatch, name and kind, and passes saving,
 * applying, restoring and deleting on to the workspace. Model rows are built in the order of the
 * workspace's tools, and clicks and menus use the row number to find the tool again. Changes come
 * back through gearbinChanged, which rebuilds the rows, while the session's signals only decide
 * whether saving is enabled.
 */
#include "panels/GearbinPanel.h"

#include "session/DocumentSession.h"
#include "widgets/PanelParts.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"
#include "workspace/WorkspaceModel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrin {

namespace {

// These carry the second line of text and the swatch colour from refreshPresets to the delegate.
constexpr int captionRole = Qt::UserRole + 1;
constexpr int swatchRole = Qt::UserRole + 2;

// A row: inset from the list's edges, the swatch, then the name over the kind.
constexpr int rowInset = 10;
constexpr int rowPadding = 5;
constexpr int swatchSide = 14;
constexpr int swatchGap = 8;
constexpr int lineGap = 1;

// Shared by painting and swatchRect, so the reported place is the one drawn. In a row 40 high the
// swatch starts (40 - 14) / 2 = 13 below the top.
QRect swatchIn(const QRect& row) {
    return QRect(row.left() + rowInset, row.top() + (row.height() - swatchSide) / 2, swatchSide, swatchSide);
}

// Draws a preset row as a plain button's label: no fill, the whole row is the target.
class PresetRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Depends on the fonts and not on the row's content, which is what lets the list treat all
    // rows as equally high. Lines of 16 and 13 give 16 + 1 + 13 = 30 and, with 5 above and below,
    // a row of 40.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const int text = QFontMetrics(textFont(TextStyle::body)).height() + lineGap +
                         QFontMetrics(textFont(TextStyle::caption)).height();
        return QSize(std::max(1, option.rect.width()), std::max(text, swatchSide) + 2 * rowPadding);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side puts the one-pixel outline on pixel centres: the path runs
        // from 0.5 to 13.5 and its stroke covers exactly 0 to 14, sharp and inside the swatch's
        // square.
        const QRectF swatch = QRectF(swatchIn(option.rect)).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(swatch, 2, 2);
        painter->fillPath(shape, index.data(swatchRole).value<QColor>());
        // Drawn over the fill, so that a white or clear colour still shows as a swatch.
        painter->strokePath(shape, QPen(withOpacity(systemColor(SystemColor::label), 0.25), 1));

        const QFont nameFont = textFont(TextStyle::body);
        const QFont kindFont = textFont(TextStyle::caption);
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics kindMetrics(kindFont);
        const int x = option.rect.left() + rowInset + swatchSide + swatchGap;
        // Never below 1, so a very narrow panel still gives the eliding and the text rectangles a
        // positive width.
        const int width = std::max(1, option.rect.right() - rowInset - x);
        const int textHeight = nameMetrics.height() + lineGap + kindMetrics.height();
        // Both lines are centred as one block; y then moves down by the first line and the gap.
        int y = option.rect.top() + (option.rect.height() - textHeight) / 2;
        painter->setFont(nameFont);
        painter->setPen(systemColor(SystemColor::label));
        painter->drawText(QRect(x, y, width, nameMetrics.height()), Qt::AlignLeading | Qt::AlignVCenter,
                          nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
        y += nameMetrics.height() + lineGap;
        painter->setFont(kindFont);
        painter->setPen(systemColor(SystemColor::secondaryLabel));
        painter->drawText(QRect(x, y, width, kindMetrics.height()), Qt::AlignLeading | Qt::AlignVCenter,
                          kindMetrics.elidedText(index.data(captionRole).toString(), Qt::ElideRight, width));
        painter->restore();
    }
};

} // namespace

GearbinPanel::GearbinPanel(DocumentSession& session, WorkspaceModel& workspace, QWidget* parent)
    : QWidget(parent), m_session(&session), m_workspace(workspace) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    m_saveSelected = PanelParts::rowButton(QStringLiteral("Save Selected"), QStringLiteral("gearbinSaveSelected"), this);
    connect(m_saveSelected, &QPushButton::clicked, this, &GearbinPanel::saveSelected);
    row->addWidget(m_saveSelected);
    m_restore = PanelParts::rowButton(QStringLiteral("Restore"), QStringLiteral("gearbinRestore"), this);
    connect(m_restore, &QPushButton::clicked, &m_workspace, &WorkspaceModel::restoreDefaultToolsAfterAsking);
    row->addWidget(m_restore);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(PanelParts::divider(this));

    m_model = new QStandardItemModel(this);
    m_list = PanelParts::rowList(m_model, new PresetRowDelegate, QStringLiteral("gearbinPresets"), this);
    // Lets the view measure one row and use its height for the others.
    m_list->setUniformItemSizes(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tools are copied and the row checked against the copy. The tool handed to apply
    // therefore stays alive even if the workspace's list changes during the call.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const QList<ostrel::GearbinTool> tools = m_workspace.gearbin().tools;
        if (index.row() >= 0 && index.row() < tools.size()) {
            m_workspace.apply(tools[index.row()]);
        }
    });
    connect(m_list, &QListView::customContextMenuRequested, this, &GearbinPanel::showRowMenu);
    column->addWidget(m_list, 1);

    connect(&m_workspace, &WorkspaceModel::gearbinChanged, this, &GearbinPanel::refreshPresets);
    connect(&session, &DocumentSession::selectionChanged, this, &GearbinPanel::refreshSaveButton);
    // A selected markup that is deleted leaves the selection as it was but no longer counts.
    connect(&session, &DocumentSession::stateChanged, this, &GearbinPanel::refreshSaveButton);
    // Neither signal has been sent yet for the present state, so the rows and the button are set
    // once by hand.
    refreshPresets();
    refreshSaveButton();
}

// The fill is shown in two cases: for a highlight or count that has one, and for another kind
// whose stroke has no opacity. A rectangle-like preset with a red stroke and yellow fill shows
// red; with that stroke at alpha 0 it shows yellow. With no fill the stroke is used even when it
// is clear.
QColor GearbinPanel::swatchColor(const ostrel::GearbinTool& tool) {
    const ostrel::MarkupStyle& style = tool.style;
    // A highlight is all fill and a count a filled disc: their strokes are clear or white.
    const bool filledBody = tool.kind == ostrel::MarkupKind::highlight || tool.kind == ostrel::MarkupKind::count;
    ostrel::RGBA shown = style.stroke;
    if (style.fill && (filledBody || !(style.stroke.a > 0))) {
        shown = *style.fill;
    }
    // Keeps each component within 0 to 1, the range of an ordinary colour: 1.2 becomes 1 and -0.1
    // becomes 0.
    const auto unit = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(shown.r), unit(shown.g), unit(shown.b), unit(shown.a));
}

QRect GearbinPanel::swatchRect(int row) const {
    const QModelIndex index = m_model->index(row, 0);
    return index.isValid() ? swatchIn(m_list->visualRect(index)) : QRect();
}

// The selection is read again at the click, so a session that has gone or a selection that has
// emptied saves nothing.
void GearbinPanel::saveSelected() {
    if (!m_session) {
        return;
    }
    const QList<ostrel::Markup> selected = m_session->selectedMarkups();
    if (!selected.isEmpty()) {
        m_workspace.captureTool(selected.first());
    }
}

// Adds one row for each tool, skipping and sorting none: row 2 must be tools[2], or a click would
// apply and the menu delete a different preset.
void GearbinPanel::refreshPresets() {
    QList<QMap<int, QVariant>> rows;
    for (const ostrel::GearbinTool& tool : m_workspace.gearbin().tools) {
        rows.append({{Qt::DisplayRole, tool.name},
                     {captionRole, ostrel::displayName(tool.kind)},
                     {swatchRole, swatchColor(tool)}});
    }
    PanelParts::setRows(*m_model, rows);
}

void GearbinPanel::refreshSaveButton() {
    m_saveSelected->setEnabled(m_session && !m_session->selectedMarkups().isEmpty());
}

// The position is in the viewport's coordinates, which both indexAt and the mapping to the screen
// expect. Blank space below the rows gives an invalid index and no menu.
void GearbinPanel::showRowMenu(const QPoint& pos) {
    const QModelIndex index = m_list->indexAt(pos);
    const QList<ostrel::GearbinTool> tools = m_workspace.gearbin().tools;
    if (!index.isValid() || index.row() >= tools.size()) {
        return;
    }
    // The id is kept instead of the row because exec runs an event loop: the list may change while
    // the menu is open, and a row number could then mean another tool.
    const QUuid id = tools[index.row()].id;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Delete"), this, [this, id] { m_workspace.removeToolAfterAsking(id); });
    menu.exec(m_list->viewport()->mapToGlobal(pos));
}

} // namespace kestrin
