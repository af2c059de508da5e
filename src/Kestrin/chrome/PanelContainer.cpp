/*
 * Stacks a fixed-height header, a divider and the caller's content in one column without gaps. A
 * click on the header's button only runs the caller's callback: the container neither hides nor
 * deletes itself, so what closing means is up to the caller.
 */
#include "chrome/PanelContainer.h"

#include "widgets/KestrinButtonStyle.h"
#include "widgets/PanelParts.h"
#include "widgets/SymbolView.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrin {

PanelContainer::PanelContainer(const QString& title, std::function<void()> onClose, QWidget* content, QWidget* parent)
    : QWidget(parent), m_title(new QLabel(title)), m_close(new KestrinButtonStyle(false, KestrinButtonSurface::panel, 3)),
      m_content(content) {
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, systemColor(SystemColor::windowBackground));
    setPalette(colors);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("panelHeader"));
    header->setFixedHeight(28);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(0);
    // Title and button were made without a parent, before the header existed; from here the header
    // owns them.
    m_title->setParent(header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(systemFont(12, QFont::DemiBold));
    row->addWidget(m_title);
    row->addStretch(1);
    auto* symbol = new SymbolView(QStringLiteral("xmark"), 10, systemColor(SystemColor::label));
    symbol->setFixedSize(18, 18);
    m_close->setParent(header);
    m_close->setLabel(symbol);
    m_close->setFixedSize(18, 18);
    m_close->setToolTip(QStringLiteral("Close panel"));
    m_close->setAccessibleName(QStringLiteral("Close panel"));
    // The lambda keeps the callback for the connection's lifetime. An empty std::function would
    // throw when called, hence the test.
    connect(m_close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) {
            onClose();
        }
    });
    row->addWidget(m_close);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(PanelParts::divider(this));
    if (m_content) {
        // The container takes ownership, so the content is deleted with it.
        m_content->setParent(this);
        column->addWidget(m_content, 1);
    } else {
        // With null content the stretch fills the space below, which keeps the header at the top.
        column->addStretch(1);
    }
}

QString PanelContainer::title() const {
    return m_title->text();
}

} // namespace kestrin
