#pragma once

#include "tools/EditorTool.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace kestrin {

class ChromeButton;
class ToolButton;
class ToolbarProperties;
class WorkspaceModel;

// The band at the top of the document window, three rows on the dark chrome: the commands
// (New, Open, Save, Undo, Redo) with the style bar of the active document, the markup tools and
// the measuring tools. Every stretch without a control drags the window.
//
// Built once; the tool buttons' selected look follows the workspace's tool in place, and the
// style bar is replaced only when another document becomes active. Undo and
// Redo act on the active tab only, or on the text being typed in when a text field has focus.
// The workspace must outlive the toolbar. Main thread only.
class ToolbarChrome : public QWidget {
    Q_OBJECT
  public:
    explicit ToolbarChrome(WorkspaceModel& workspace, QWidget* parent = nullptr);

    // The tools of the second and third rows, in display order.
    static const QList<ostrel::EditorTool>& markupTools();
    static const QList<ostrel::EditorTool>& measureTools();

    // Row 0, 1 or 2.
    QWidget* row(int index) const;
    // The tool's button; null for the tools without one.
    ToolButton* toolButton(ostrel::EditorTool tool) const;
    ChromeButton* newButton() const { return m_new; }
    ChromeButton* openButton() const { return m_open; }
    ChromeButton* saveButton() const { return m_save; }
    ChromeButton* undoButton() const { return m_undo; }
    ChromeButton* redoButton() const { return m_redo; }
    // The style bar of the active document; null without one.
    ToolbarProperties* styleBar() const;

    // The command buttons' steps.
    void save();
    void undo();
    void redo();

  private:
    QWidget* addRow(QHBoxLayout*& layout);
    void addToolRow(const QList<ostrel::EditorTool>& tools);
    void refreshTools();
    void followActiveDocument();

    WorkspaceModel& m_workspace;
    QList<QWidget*> m_rows;
    QHBoxLayout* m_commandRow = nullptr;
    QList<ToolButton*> m_toolButtons;
    ChromeButton* m_new = nullptr;
    ChromeButton* m_open = nullptr;
    ChromeButton* m_save = nullptr;
    ChromeButton* m_undo = nullptr;
    ChromeButton* m_redo = nullptr;
    QPointer<ToolbarProperties> m_styleBar;
};

} // namespace kestrin
