#pragma once

#include "widgets/TextStyles.h"

#include <QFont>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QLabel;
class QListView;
class QPushButton;
class QStyledItemDelegate;
class QStandardItemModel;
class QWidget;

namespace kestrin::PanelParts {

// Pieces every side panel shares: the hairline under its control row and the dimmed
// texts of its empty states and counts.

// A one-pixel line in the separator colour, as wide as its layout makes it.
QWidget* divider(QWidget* parent = nullptr);

// A label in the secondary foreground colour and the given text style.
QLabel* secondaryLabel(const QString& text, TextStyle style, QWidget* parent = nullptr);

// A centred, word-wrapped secondary text for a panel without content; it lets the mouse through
// to whatever lies under it.
QLabel* emptyStateLabel(const QString& text, QWidget* parent = nullptr);

// The text broken into lines of at most `width` pixels in `font`, at most `maxLines` of them; when
// more text remains, the last line ends with an ellipsis. Line feeds in the text break lines.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines);

// A push button of a panel's control row; Return in a field of the panel does not press it.
QPushButton* rowButton(const QString& text, const QString& objectName, QWidget* parent);

// A plain list of painted rows over the model: no frame, no selection, no editing, rows as
// wide as the panel and scrolled by pixel.
QListView* rowList(QStandardItemModel* model, QStyledItemDelegate* delegate, const QString& objectName,
                   QWidget* parent);

// Makes the model's rows these, each a map from role to value, in place: kept rows keep their
// items and only changed values are set, so a view keeps its scroll position and hover. Every
// row should name the same roles (an invalid value clears one). Rows are enabled, not selectable.
void setRows(QStandardItemModel& model, const QList<QMap<int, QVariant>>& rows);

} // namespace kestrin::PanelParts
