/*
 * Runs two set-up calls before QApplication exists, then returns run's result as the exit code.
 */
#include "app/KestrinApp.h"
#include "workspace/KestrinDiagnostics.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    kestrin::KestrinApp::ignoreFileSizeSignal();
    kestrin::KestrinDiagnostics::install();
    QApplication app(argc, argv);
    return kestrin::KestrinApp::run(app);
}
