#pragma once

#include <QString>
#include <QWidget>

namespace kestrin {

// The content of the About window: the mark, the name, the version of this build and what the
// program is for, 360 × 260 on the window colour.
class AboutView : public QWidget {
    Q_OBJECT
  public:
    explicit AboutView(QWidget* parent = nullptr);

    // "Version " + version + " (" + build + ")"; an empty version reads "0.1.0", an empty build "1".
    static QString versionLine(const QString& version, const QString& build);
    // The line of this build, from the project version and the build number it was configured with.
    static QString versionLine();
};

} // namespace kestrin
