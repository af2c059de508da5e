#include "app/MainWindow.h"

namespace kestrin {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Kestrin"));
    resize(1200, 800);
}

} // namespace kestrin
