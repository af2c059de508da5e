#pragma once

#include <QWidget>

class QPushButton;

namespace kestrin {

class WorkspaceModel;

// The start screen shown while no document is open: the mark, the program's name, one line
// of invitation and the New and Open PDF… buttons, centred on the canvas colour.
class EmptyWorkspace : public QWidget {
    Q_OBJECT
  public:
    explicit EmptyWorkspace(WorkspaceModel& workspace, QWidget* parent = nullptr);

    QPushButton* newButton() const { return m_new; }
    QPushButton* openButton() const { return m_open; }

  private:
    QPushButton* m_new;
    QPushButton* m_open;
};

} // namespace kestrin
