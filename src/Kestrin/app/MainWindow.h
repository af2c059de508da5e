#pragma once

#include <QMainWindow>

namespace kestrin {

// The program's one document window.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace kestrin
