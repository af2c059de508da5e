#pragma once

#include <QStringList>

#include <functional>

class QApplication;

namespace kestrin {

class DocumentWindow;
class WorkspaceModel;
class WorkspaceView;

// The program as one piece: the single-instance check, the settings, the workspace, its window
// and the launch step, put together as main runs them.
namespace KestrinApp {

// The files named on the command line: every argument after the program that is not a switch
// ("-…"), nor the value that follows "-KestrinNoRestore" ("yes", "no", "1", "0", "true", "false").
QStringList launchFiles(const QStringList& arguments);

// A write past the file-size limit (ulimit -f) would end the process with SIGXFSZ and lose every
// unsaved tab; ignored, the write fails with EFBIG and the save fails as saves do. Called first
// thing in main.
void ignoreFileSizeSignal();

// Called once the launch step has run, with the window shown; for timing the start.
using LaunchedHook = std::function<void(DocumentWindow&, WorkspaceView&, WorkspaceModel&)>;

// Hands the files to a running Kestrin and answers 0 at once; otherwise runs the program until
// it quits and answers the event loop's exit code. The diagnostics handler is installed and the
// application made by the caller.
int run(QApplication& app, const LaunchedHook& launched = {});

} // namespace KestrinApp

} // namespace kestrin
