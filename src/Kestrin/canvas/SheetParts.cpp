/*
 * Builds the common rows of a prompt sheet: column() installs the layout, the labels go into it,
 * and buttonRow() appends the closing row, handing back both buttons unconnected.
 */
#include "canvas/SheetParts.h"

#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrin::SheetParts {

QVBoxLayout* column(QWidget* sheet) {
    auto* layout = new QVBoxLayout(sheet);
    layout->setSpacing(12);
    layout->setContentsMargins(20, 20, 20, 20);
    // Holds the sheet at its layout's size hint: the user cannot resize it, and it follows when
    // its rows change.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return layout;
}

QLabel* headline(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(textFont(TextStyle::headline));
    return label;
}

QLabel* note(const QString& text, bool callout, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(textFont(callout ? TextStyle::callout : TextStyle::caption));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel));
    label->setPalette(palette);
    return label;
}

QPushButton* buttonRow(QBoxLayout* column, const QString& confirm, QPushButton** cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"));
    // With auto-default on, Enter would press Cancel while it has the focus; off, Enter goes to
    // the confirm button.
    cancelButton->setAutoDefault(false);
    auto* confirmButton = new QPushButton(confirm);
    confirmButton->setDefault(true);
    row->addWidget(cancelButton);
    row->addWidget(confirmButton);
    column->addLayout(row);
    *cancel = cancelButton;
    return confirmButton;
}

} // namespace kestrin::SheetParts
