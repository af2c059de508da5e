#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// What the prompt sheets share: their column, title and button row.
namespace kestrin::SheetParts {

// A column with 12 between rows, 20 from every edge.
QVBoxLayout* column(QWidget* sheet);
QLabel* headline(const QString& text, QWidget* parent);
// A secondary-coloured note in the callout or caption size.
QLabel* note(const QString& text, bool callout, QWidget* parent);
// Cancel and the default button at the trailing edge; the default button is returned.
QPushButton* buttonRow(QBoxLayout* column, const QString& confirm, QPushButton** cancel);

} // namespace kestrin::SheetParts
