/*
 * Builds small widgets for side panels, breaks text into lines and fills list models. The widget
 * functions return an object owned by the given parent, or by the caller when that is null.
 * Colours are copied into a widget's palette when it is made, so a later change of the system
 * colours does not reach it through this code. For a list, rowList joins view, model and delegate
 * once, and setRows then brings the model up to date as often as needed.
 */
#include "widgets/PanelParts.h"

#include "widgets/SystemColors.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QPalette>
#include <QStandardItemModel>

namespace kestrin::PanelParts {

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A plain child widget does not fill its own background; without this the palette colour set
    // below would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    // The separator colour is translucent: blend it over the window background once.
    const QColor over = systemColor(SystemColor::windowBackground);
    const QColor ink = systemColor(SystemColor::separator);
    const qreal a = ink.alphaF();
    // Each channel is ink * a + background * (1 - a): black at 10 % over white gives 0 * 0.1 + 1 *
    // 0.9 = 0.9. The result is opaque.
    palette.setColor(QPalette::Window, QColor::fromRgbF(float(ink.redF() * a + over.redF() * (1 - a)),
                                                        float(ink.greenF() * a + over.greenF() * (1 - a)),
                                                        float(ink.blueF() * a + over.blueF() * (1 - a))));
    line->setPalette(palette);
    return line;
}

QLabel* secondaryLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(textFont(style));
    // QLabel otherwise guesses the format, and text that looks like HTML would be rendered instead
    // of shown as written.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel));
    label->setPalette(palette);
    return label;
}

QLabel* emptyStateLabel(const QString& text, QWidget* parent) {
    QLabel* label = secondaryLabel(text, TextStyle::callout, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QPushButton* rowButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

QListView* rowList(QStandardItemModel* model, QStyledItemDelegate* delegate, const QString& objectName,
                   QWidget* parent) {
    auto* list = new QListView(parent);
    list->setObjectName(objectName);
    list->setModel(model);
    // A view does not take ownership of its delegate, so the list is made its parent and deletes
    // it. The model is not reparented and has to be kept alive by the caller.
    delegate->setParent(list);
    list->setItemDelegate(delegate);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFrameShape(QFrame::NoFrame);
    list->setResizeMode(QListView::Adjust);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    if (maxLines <= 0) {
        return lines;
    }
    // Zero and negative widths count as one pixel.
    width = std::max(width, 1);
    // QTextLayout breaks at line separators, not at line feeds.
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what decides where the line ends, so it has to come before
        // textLength and before the next createLine.
        line.setLineWidth(width);
        // With maxLines 2 the first line is added below, and the second finds one line in the list
        // and lands here. elidedText returns the rest unchanged if it fits. Separators become
        // spaces, so later paragraphs run on in the same line until it is cut.
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest of the text, elided.
            QString rest = shown.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            const QString elided = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            lines.append(elided);
            break;
        }
        QString part = shown.mid(line.textStart(), line.textLength());
        part.remove(QChar::LineSeparator);
        // Trimming drops the space at which the line was wrapped, and any indentation at its start
        // as well.
        lines.append(part.trimmed());
    }
    layout.endLayout();
    return lines;
}

void setRows(QStandardItemModel& model, const QList<QMap<int, QVariant>>& rows) {
    const int wanted = int(rows.size());
    // Rows are matched by position, not by content. Going from A, B, C to B, C removes the third
    // row and rewrites the first two.
    if (model.rowCount() > wanted) {
        model.removeRows(wanted, model.rowCount() - wanted);
    }
    for (int row = 0; row < wanted; ++row) {
        QStandardItem* item = model.item(row);
        if (!item) {
            item = new QStandardItem;
            item->setFlags(Qt::ItemIsEnabled);
            // The item is filled before it joins the model, so a view sees one insertion of a
            // finished row and not a change for each role.
            for (auto it = rows[row].cbegin(); it != rows[row].cend(); ++it) {
                item->setData(it.value(), it.key());
            }
            model.appendRow(item);
            continue;
        }
        for (auto it = rows[row].cbegin(); it != rows[row].cend(); ++it) {
            // QStandardItem ignores a value equal to the stored one, so an unchanged row causes no
            // signal and no repaint.
            item->setData(it.value(), it.key());
        }
    }
}

} // namespace kestrin::PanelParts
