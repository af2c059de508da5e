/*
 * Builds the editor's toolbar as three stacked rows: commands, markup tools and measuring tools.
 * Buttons act on the workspace or its active document, and the workspace's signals flow back to
 * move the tool highlight and to swap the style bar. That bar belongs to a single session and sits
 * in the command row, so followActiveDocument replaces it when another document becomes active.
 * Undo and redo first look for a text entry being edited and turn to the document otherwise.
 */
#include "chrome/ToolbarChrome.h"

#include "chrome/ToolbarProperties.h"
#include "session/DocumentSession.h"
#include "session/ShortcutKeys.h"
#include "widgets/ChromeButton.h"
#include "widgets/KestrinTheme.h"
#include "widgets/KestrinTooltip.h"
#include "widgets/SystemColors.h"
#include "widgets/ToolButton.h"
#include "widgets/WindowDragPad.h"
#include "workspace/WorkspaceModel.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kestrin {

namespace {

using ostrel::EditorTool;

// A thin white rule between groups of command buttons, with room on both sides.
class ToolbarSeparator : public QWidget {
  public:
    explicit ToolbarSeparator(QWidget* parent) : QWidget(parent) { setFixedSize(9, 16); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // One pixel in the middle of a width of 9, which leaves 4 free on each side.
        painter.fillRect(QRect(4, 0, 1, 16), withOpacity(Qt::white, 0.18));
    }
};

// Undoes or redoes the edit of the text entry that holds the focus: the line edit, text edit,
// spin box or editable combo box at or above the focused widget.
void stepText(QWidget* focus, bool redo) {
    // Climbs from the focused widget because the focus may sit on a part inside the real entry.
    // The first entry found takes the step and ends the walk; if there is none up to the window,
    // nothing happens.
    for (QWidget* widget = focus; widget; widget = widget->parentWidget()) {
        QLineEdit* line = qobject_cast<QLineEdit*>(widget);
        // A combo box that is not editable has no line edit, so the walk goes on to its parent.
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable()) {
            line = combo->lineEdit();
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
            // QAbstractSpinBox keeps its lineEdit() accessor protected, so the line edit is
            // fetched as a child instead.
            line = spin->findChild<QLineEdit*>();
        }
        if (line) {
            redo ? line->redo() : line->undo();
            return;
        }
        if (auto* text = qobject_cast<QTextEdit*>(widget)) {
            redo ? text->redo() : text->undo();
            return;
        }
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            redo ? plain->redo() : plain->undo();
            return;
        }
    }
}

} // namespace

// The order here is the order of the buttons in the row. The list is static because the function
// returns a reference to it.
const QList<EditorTool>& ToolbarChrome::markupTools() {
    using enum EditorTool;
    static const QList<EditorTool> tools = {pointer, select,    hand,    typewriter, note,     textBox, callout, highlight,
                                            pen,     eraser,    line,    arrow,      dimension, polyline, rectangle,
                                            ellipse, polygon,   cloud,   cumulus,    stamp,    image,   snapshot};
    return tools;
}

const QList<EditorTool>& ToolbarChrome::measureTools() {
    using enum EditorTool;
    static const QList<EditorTool> tools = {calibrate, length, polylength, perimeter, area,  volume,
                                            diameter,  radius, angle,      count,     cutout, tidefill};
    return tools;
}

ToolbarChrome::ToolbarChrome(WorkspaceModel& workspace, QWidget* parent) : QWidget(parent), m_workspace(workspace) {
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, KestrinTheme::chrome());
    setPalette(colours);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // The window manager draws the frame and its buttons: the row starts with the commands.
    addRow(m_commandRow);
    m_new = new ChromeButton(QStringLiteral("doc.badge.plus"), kestrinTooltip(QStringLiteral("New"), QStringLiteral("⌘N")),
                             [this] { m_workspace.newDocument(); });
    m_open = new ChromeButton(QStringLiteral("folder"), kestrinTooltip(QStringLiteral("Open"), QStringLiteral("⌘O")),
                              [this] { m_workspace.openPanel(); });
    m_save = new ChromeButton(QStringLiteral("square.and.arrow.down"),
                              kestrinTooltip(QStringLiteral("Save"), QStringLiteral("⌘S")), [this] { save(); });
    m_undo = new ChromeButton(QStringLiteral("arrow.uturn.backward"),
                              kestrinTooltip(QStringLiteral("Undo"), QStringLiteral("⌘Z")), [this] { undo(); });
    m_redo = new ChromeButton(QStringLiteral("arrow.uturn.forward"),
                              kestrinTooltip(QStringLiteral("Redo"), QStringLiteral("⌘⇧Z")), [this] { redo(); });
    // m_rows.last() is the command row here, as no tool row has been added yet. The buttons were
    // made without a parent and get one when the layout takes them.
    const QList<QWidget*> commands = {m_new,  m_open, m_save, new ToolbarSeparator(m_rows.last()),
                                      m_undo, m_redo, new ToolbarSeparator(m_rows.last())};
    for (QWidget* widget : commands) {
        m_commandRow->addWidget(widget);
    }
    // Takes the spare width and must stay the last item: followActiveDocument inserts the style
    // bar at count() - 1, which is index 7 after the seven command widgets.
    m_commandRow->addWidget(new WindowDragPad(m_rows.last()), 1);

    addToolRow(markupTools());
    addToolRow(measureTools());
    // Rows are stacked in the order they were added, which is also the index that row() takes.
    for (QWidget* row : std::as_const(m_rows)) {
        stack->addWidget(row);
    }

    connect(&m_workspace, &WorkspaceModel::toolChanged, this, &ToolbarChrome::refreshTools);
    connect(&m_workspace, &WorkspaceModel::activeIDChanged, this, &ToolbarChrome::followActiveDocument);
    connect(&m_workspace, &WorkspaceModel::documentsChanged, this, &ToolbarChrome::followActiveDocument);
    // Builds the first style bar for a document that is already active, which no signal will
    // announce.
    followActiveDocument();
}

// Hands the new layout back through the reference and returns the row that owns it. Appending to
// m_rows is part of the job, since the stacking, row() and the style bar's parent rely on that
// list.
QWidget* ToolbarChrome::addRow(QHBoxLayout*& layout) {
    auto* row = new QWidget(this);
    row->setFixedHeight(34);
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(2);
    layout->setAlignment(Qt::AlignVCenter);
    m_rows.append(row);
    return row;
}

void ToolbarChrome::addToolRow(const QList<EditorTool>& tools) {
    QHBoxLayout* layout = nullptr;
    QWidget* row = addRow(layout);
    for (const EditorTool tool : tools) {
        // The highlight is set from the current tool at creation; after that refreshTools keeps it
        // in step.
        auto* button = new ToolButton(
            tool, tool == m_workspace.tool(), [this, tool] { m_workspace.selectTool(tool); }, KestrinButtonSurface::chrome,
            row);
        m_toolButtons.append(button);
        layout->addWidget(button);
    }
    layout->addWidget(new WindowDragPad(row), 1);
}

// An index out of range gives null.
QWidget* ToolbarChrome::row(int index) const {
    return m_rows.value(index);
}

// Searches both tool rows; null when neither offers the tool.
ToolButton* ToolbarChrome::toolButton(EditorTool tool) const {
    for (ToolButton* button : m_toolButtons) {
        if (button->tool() == tool) {
            return button;
        }
    }
    return nullptr;
}

void ToolbarChrome::refreshTools() {
    const EditorTool current = m_workspace.tool();
    for (ToolButton* button : std::as_const(m_toolButtons)) {
        // Every button is set, not just the new one, so the previous tool's highlight is cleared
        // in the same pass.
        button->setSelected(button->tool() == current);
    }
}

ToolbarProperties* ToolbarChrome::styleBar() const {
    return m_styleBar;
}

void ToolbarChrome::followActiveDocument() {
    DocumentSession* session = m_workspace.active();
    // Two signals lead here and both may fire for one change. The bar is kept while it still shows
    // the active session, so its controls are not rebuilt needlessly.
    if (m_styleBar && m_styleBar->session() == session && session) {
        return;
    }
    if (m_styleBar) {
        // The old bar lives on until the event loop deletes it, so it is taken out of the layout
        // and hidden at once, and the pointer is cleared to keep styleBar() from returning it.
        m_commandRow->removeWidget(m_styleBar);
        m_styleBar->hide();
        // Later: the change may come from one of the bar's own controls.
        m_styleBar->deleteLater();
        m_styleBar = nullptr;
    }
    if (session) {
        const QStringList fonts = {QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold"),
                                   QStringLiteral("Times-Roman"), QStringLiteral("Courier")};
        m_styleBar = new ToolbarProperties(m_workspace, *session, fonts, m_rows.first());
        // Between the second separator and the drag area.
        m_commandRow->insertWidget(m_commandRow->count() - 1, m_styleBar);
    }
}

void ToolbarChrome::save() {
    DocumentSession* session = m_workspace.active();
    if (!session) {
        return;
    }
    // A document that has a place on disk is written there; one without goes through saveAs. With
    // no active document nothing happens.
    if (const std::optional<QString> url = session->url()) {
        m_workspace.write(*session, *url);
    } else {
        m_workspace.saveAs(*session);
    }
}

void ToolbarChrome::undo() {
    // Text being edited takes precedence, and the document is left alone even if the entry has
    // nothing to undo. Otherwise the step goes to the active document, if there is one.
    if (ShortcutKeys::isEditingText(window())) {
        stepText(window()->focusWidget(), false);
    } else if (DocumentSession* session = m_workspace.active()) {
        session->undo();
    }
}

void ToolbarChrome::redo() {
    // Chooses its target by the same rule as undo(), so that a redo reaches the history the undo
    // came from.
    if (ShortcutKeys::isEditingText(window())) {
        stepText(window()->focusWidget(), true);
    } else if (DocumentSession* session = m_workspace.active()) {
        session->redo();
    }
}

} // namespace kestrin
