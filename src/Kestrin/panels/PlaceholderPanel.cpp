/*
 * Holds the wording for side panels that have no view, and builds the widget that shows a title
 * above an explanation. The lookup and the widget are independent: texts() gives a pair or
 * nothing, and the constructor takes two plain strings, so a caller has to check the result before
 * passing its parts on.
 */
#include "panels/PlaceholderPanel.h"

#include "widgets/PanelParts.h"
#include "widgets/TextStyles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrin {

std::optional<PlaceholderPanel::Texts> PlaceholderPanel::texts(ostrel::SidePanel panel) {
    using enum ostrel::SidePanel;
    switch (panel) {
    case layers:
        return Texts{QStringLiteral("Layers"), QStringLiteral("Optional-content layers are not editable in this build.")};
    case spaces:
        return Texts{QStringLiteral("Spaces"), QStringLiteral("Spaces are not available in this build.")};
    case signatures:
        return Texts{QStringLiteral("Signatures"), QStringLiteral("Digital signatures are not available in this build.")};
    case links:
        return Texts{QStringLiteral("Links"), QStringLiteral("Link editing is not available in this build.")};
    case sets:
        return Texts{QStringLiteral("Sets"), QStringLiteral("Drawing sets are not available in this build.")};
    case hubwell:
        return Texts{QStringLiteral("Hubwell"),
                     QStringLiteral("Hubwell sessions and projects are not available in this build.")};
    case forms:
        return Texts{QStringLiteral("Forms"), QStringLiteral("Form filling is not available in this build.")};
    case flags:
        return Texts{QStringLiteral("Flags"), QStringLiteral("Flags are not available in this build.")};
    case modelTree:
        return Texts{QStringLiteral("3D Model Tree"), QStringLiteral("3D model trees are not available in this build.")};
    case javascript:
        return Texts{QStringLiteral("JavaScript Console"),
                     QStringLiteral("The JavaScript console is not available in this build.")};
    // Listed one by one instead of under a default, so that a compiler which warns of unhandled
    // enum values can point here when a panel is added.
    case thumbnails:
    case bookmarks:
    case fileAccess:
    case search:
    case properties:
    case measurements:
    case tools:
    case markups:
        break;
    }
    return std::nullopt;
}

PlaceholderPanel::PlaceholderPanel(const QString& title, const QString& detail, QWidget* parent) : QWidget(parent) {
    // Giving the layout this parent installs it on the panel. The labels are children of the panel
    // too and are deleted with it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("placeholderTitle"));
    // By default a label guesses whether its text is rich text; plain text shows characters such
    // as < as they are.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(textFont(TextStyle::headline));
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_detail = PanelParts::secondaryLabel(detail, TextStyle::callout, this);
    m_detail->setObjectName(QStringLiteral("placeholderDetail"));
    m_detail->setWordWrap(true);
    column->addWidget(m_detail);
    // The stretch takes the spare height, which keeps both labels at the top.
    column->addStretch(1);
}

} // namespace kestrin
