#include <QApplication>

#include "app/MainWindow.h"
#include "chrome/KestrinTheme.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    kestrin::KestrinTheme::applyApplicationStyle();
    kestrin::MainWindow window;
    window.show();
    return QApplication::exec();
}
