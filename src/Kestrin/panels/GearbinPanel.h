#pragma once

#include "tools/GearbinTool.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class QListView;
class QPushButton;
class QStandardItemModel;

namespace kestrin {

class DocumentSession;
class WorkspaceModel;

// The saved tool presets: "Save Selected" keeps the look of the lowest selected markup as a new
// preset, "Restore" brings back the built-in set, a click on a row makes that preset the default
// of its kind and picks its tool, and a row's menu deletes it; Restore and Delete ask first.
// The presets belong to the workspace; the panel keeps nothing and follows the workspace's list
// and the session's selection in place.
//
// Holds the session weakly; the workspace must outlive the panel. Main thread only.
class GearbinPanel : public QWidget {
    Q_OBJECT

public:
    GearbinPanel(DocumentSession& session, WorkspaceModel& workspace, QWidget* parent = nullptr);

    // The swatch's fill, with its alpha: the colour the preset's markups show most, the fill of a
    // highlight or count, else the stroke (the fill when the stroke is clear).
    static QColor swatchColor(const ostrel::GearbinTool& tool);

    QPushButton* saveSelectedButton() const { return m_saveSelected; }
    QPushButton* restoreButton() const { return m_restore; }
    QListView* presetList() const { return m_list; }
    // Where the swatch of a row is drawn, in the list's viewport; empty without that row.
    QRect swatchRect(int row) const;

private:
    void saveSelected();
    void refreshPresets();
    void refreshSaveButton();
    void showRowMenu(const QPoint& pos);

    QPointer<DocumentSession> m_session;
    WorkspaceModel& m_workspace;
    QPushButton* m_saveSelected = nullptr;
    QPushButton* m_restore = nullptr;
    QListView* m_list = nullptr;
    QStandardItemModel* m_model = nullptr;
};

} // namespace kestrin
