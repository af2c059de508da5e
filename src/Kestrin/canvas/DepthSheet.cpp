#include "canvas/DepthSheet.h"

#include "canvas/DecimalInput.h"
#include "canvas/SheetParts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kestrin {

DepthSheet::DepthSheet(std::optional<double> area, std::function<void(double)> onApply,
                       std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent), m_area(area), m_onApply(std::move(onApply)), m_onCancel(std::move(onCancel)),
      m_depth(new QLineEdit(QStringLiteral("1"), this)) {
    setWindowTitle(QStringLiteral("Volume Depth"));
    QVBoxLayout* column = SheetParts::column(this);
    column->addWidget(SheetParts::headline(QStringLiteral("Volume Depth"), this));
    column->addWidget(
        SheetParts::note(QStringLiteral("Depth is multiplied by the area, in the page scale's unit."), false, this));
    m_depth->setPlaceholderText(QStringLiteral("Depth"));
    m_depth->setAccessibleName(QStringLiteral("Depth"));
    m_depth->setFixedWidth(220);
    column->addWidget(m_depth);
    m_ok = SheetParts::buttonRow(column, QStringLiteral("OK"), &m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &DepthSheet::reject);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (const std::optional<double> depth = acceptedDepth()) {
            m_onApply(*depth);
        }
    });
    m_depth->selectAll();
    m_depth->setFocus();
}

std::optional<double> DepthSheet::acceptedDepth() const {
    const std::optional<double> depth = DecimalInput::parse(m_depth->text());
    if (!depth || !std::isfinite(*depth) || !(*depth > 0)) {
        return std::nullopt;
    }
    // An infinite volume cannot be written into the markup's record.
    if (m_area && !std::isfinite(*m_area * *depth)) {
        return std::nullopt;
    }
    return depth;
}

void DepthSheet::reject() {
    m_onCancel();
}

} // namespace kestrin
