#pragma once

#include "view/SidePanel.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace kestrin {

// Stands in for a side panel whose feature this build does not offer: a title and one line of
// explanation at the top left. Both texts are shown as given.
class PlaceholderPanel : public QWidget {
    Q_OBJECT

public:
    struct Texts {
        QString title;
        QString detail;
        friend bool operator==(const Texts&, const Texts&) = default;
    };

    // The texts of the panels without a view of their own; absent for the others.
    static std::optional<Texts> texts(ostrel::SidePanel panel);

    PlaceholderPanel(const QString& title, const QString& detail, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }

private:
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
};

} // namespace kestrin
