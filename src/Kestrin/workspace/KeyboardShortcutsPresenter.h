#pragma once

class QDialog;
class QWidget;

// Opens the keyboard-shortcut sheet: a floating, non-modal tool window. While one
// is visible it is only raised; once closed it is gone, and the next call builds
// a fresh one with an empty filter. Main thread only.
namespace kestrin::KeyboardShortcutsPresenter {

// Shows the sheet over `parent` (which may be null) and returns it.
QDialog* show(QWidget* parent);

} // namespace kestrin::KeyboardShortcutsPresenter
