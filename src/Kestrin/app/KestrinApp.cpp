#include "app/KestrinApp.h"

#include "canvas/PdfView.h"
#include "chrome/WorkspaceView.h"
#include "widgets/KestrinTheme.h"
#include "workspace/AppController.h"
#include "workspace/DocumentWindow.h"
#include "workspace/InstanceChannel.h"
#include "workspace/QtUiServices.h"
#include "workspace/SettingsStore.h"
#include "workspace/WorkspaceModel.h"

#include <QApplication>
#include <QTimer>

#include <csignal>

namespace kestrin::KestrinApp {

QStringList launchFiles(const QStringList& arguments) {
    static const QStringList switchValues{QStringLiteral("yes"), QStringLiteral("no"),   QStringLiteral("1"),
                                          QStringLiteral("0"),   QStringLiteral("true"), QStringLiteral("false")};
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("-KestrinNoRestore")) {
            if (i + 1 < arguments.size() && switchValues.contains(arguments.at(i + 1).toLower())) {
                ++i;
            }
            continue;
        }
        if (!argument.startsWith(QLatin1Char('-'))) {
            files.append(argument);
        }
    }
    return files;
}

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

int run(QApplication& app, const LaunchedHook& launched) {
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    QApplication::setDesktopFileName(QStringLiteral("kestrin"));

    const QStringList files = launchFiles(QCoreApplication::arguments());
    InstanceChannel channel;
    if (channel.start(files) == InstanceChannel::Role::handedOver) {
        return 0;
    }

    KestrinTheme::applyApplicationStyle();
    SettingsStore settings;
    QtUiServices ui;
    WorkspaceModel workspace(settings, ui);
    AppController controller;
    DocumentWindow window(workspace, settings);
    auto* view = new WorkspaceView(workspace);
    window.setCentralWidget(view);
    ui.setWindow(&window);

    controller.filesReceived(files);
    QObject::connect(&channel, &InstanceChannel::requestReceived, &window, [&](const QStringList& paths) {
        controller.filesReceived(paths);
        window.bringToFront();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller, &AppController::aboutToQuit);

    window.show();
    // While the user picks a file, or the launch files open.
    PdfView::startRenderThreads();
    // The launch step runs once the window is on screen, so its alerts have a window to sit on.
    QTimer::singleShot(0, &window, [&] {
        controller.windowShown(workspace);
        if (launched) {
            launched(window, *view, workspace);
        }
    });
    return QApplication::exec();
}

} // namespace kestrin::KestrinApp
