#pragma once

#include "widgets/KestrinButtonStyle.h"

#include <QString>

#include <functional>

namespace kestrin {

// An icon-only command button of the toolbar's first row: white symbol on the dark chrome,
// never selected, never disabled. The tooltip is the caller's fixed text.
class ChromeButton : public KestrinButtonStyle {
    Q_OBJECT
  public:
    ChromeButton(const QString& symbol, const QString& help, std::function<void()> action, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }

  private:
    QString symbol_;
};

} // namespace kestrin
