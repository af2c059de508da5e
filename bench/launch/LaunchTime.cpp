// The program as main runs it, reporting when its window first shows the tabs of the launch step
// and when the active page is first drawn whole, then quitting. Prints two lines of
// "label nanoseconds" on the realtime clock; scripts/time-launch subtracts its own start time.

#include "app/KestrinApp.h"
#include "canvas/MarkupPDFView.h"
#include "chrome/DocumentTabBar.h"
#include "chrome/WorkspaceView.h"
#include "workspace/DocumentWindow.h"
#include "workspace/KestrinDiagnostics.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

long long realtimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

} // namespace

int main(int argc, char* argv[]) {
    kestrin::KestrinDiagnostics::install();
    QApplication app(argc, argv);
    return kestrin::KestrinApp::run(
        app, [](kestrin::DocumentWindow& window, kestrin::WorkspaceView& view, kestrin::WorkspaceModel&) {
            window.repaint(); // the tab bar as it now stands, on screen
            std::printf("tabs %d %lld\n", int(view.tabBar()->tabs().size()), realtimeNs());
            std::fflush(stdout);
            const auto done = [] {
                std::printf("page %lld\n", realtimeNs());
                std::fflush(stdout);
                QCoreApplication::quit();
            };
            if (view.canvas()->lastFrameComplete()) {
                done();
            } else {
                QObject::connect(view.canvas(), &kestrin::PdfView::frameComplete, &window, done,
                                 Qt::SingleShotConnection);
            }
            // A page that never completes must not hang the script.
            QTimer::singleShot(60000, &window, [] { QCoreApplication::exit(1); });
        });
}
