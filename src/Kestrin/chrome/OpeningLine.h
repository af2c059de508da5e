#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QShortcut;

namespace kestrin {

class WorkspaceModel;

// The line under the toolbar while a file takes long to read (WorkspaceModel::slowOpening):
// "Opening" and the file's name, and Cancel, which gives the reading up, as Escape does
// anywhere in the window meanwhile. Hidden the rest of the time. The workspace must outlive
// the line. Main thread only.
class OpeningLine : public QWidget {
    Q_OBJECT
  public:
    explicit OpeningLine(WorkspaceModel& workspace, QWidget* parent = nullptr);

    QString text() const;
    QPushButton* cancelButton() const { return m_cancel; }

  private:
    void refresh();

    WorkspaceModel& m_workspace;
    QLabel* m_text;
    QPushButton* m_cancel;
    QShortcut* m_escape;
};

} // namespace kestrin
