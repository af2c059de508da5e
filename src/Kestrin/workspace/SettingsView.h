#pragma once

#include "workspace/AccountFullName.h"

#include <QWidget>

namespace kestrin {

class SettingsStore;

// The content of the Settings window: the author name that new markups carry.
//
// The field shows the stored name and writes it on every edit; while it is empty its placeholder
// shows the account's full name, read once when the view is built. The store must outlive the view.
class SettingsView : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsView(SettingsStore& settings, const FullNameSource& fullName = accountFullName,
                          QWidget* parent = nullptr);
};

} // namespace kestrin
