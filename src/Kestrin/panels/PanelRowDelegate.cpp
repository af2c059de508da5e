/*
 * Sizes and draws list rows from a model's display text and an optional caption beneath it.
 * sizeHint() and paint() wrap the title with the same font, text width and line limit, so the
 * height the view reserves fits the lines that get drawn. The vertical layout is worked out once
 * in each of them; a change to padding, spacing or fonts has to be made in both, or rows clip or
 * leave gaps.
 */
#include "panels/PanelRowDelegate.h"

#include "widgets/KestrinButtonStyle.h"
#include "widgets/PanelParts.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace kestrin {

namespace {

constexpr int maxTitleLines = 2;

// The width the text may take in a row of this option's width.
int textWidth(const QStyleOptionViewItem& option, const PanelRowDelegate::Metrics& m) {
    // The option may come without a width; the viewport's width then stands in, so the title is
    // not wrapped into a one-pixel column.
    int width = option.rect.width();
    if (width <= 0 && option.widget) {
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
            width = view->viewport()->width();
        }
    }
    // padLeft is taken off on both sides: a row 200 wide with a padLeft of 4 leaves 192 for text.
    // The floor of 1 keeps the width positive in a very narrow row.
    return std::max(1, width - 2 * m.padLeft);
}

} // namespace

PanelRowDelegate::PanelRowDelegate(int captionRole, Metrics metrics, QObject* parent)
    : QStyledItemDelegate(parent), m_captionRole(captionRole), m_metrics(metrics) {}

QSize PanelRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFont font = option.font;
    const QStringList lines =
        PanelParts::wrappedLines(index.data(Qt::DisplayRole).toString(), font, textWidth(option, m_metrics), maxTitleLines);
    // An empty title still takes one line. With a padTop of 2 and a line spacing of 14, a two-line
    // title gives 2 * 2 + 2 * 14 = 32.
    int height = 2 * m_metrics.padTop + QFontMetrics(font).lineSpacing() * int(std::max<qsizetype>(1, lines.size()));
    // The same two conditions decide in paint() whether a caption is drawn.
    if (m_captionRole != 0 && index.data(m_captionRole).isValid()) {
        height += m_metrics.spacing + QFontMetrics(textFont(TextStyle::caption)).lineSpacing();
    }
    return QSize(std::max(1, option.rect.width()), height);
}

void PanelRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool hovering = option.state.testFlag(QStyle::State_MouseOver);
    if (m_metrics.buttonLook) {
        const QColor fill = KestrinButtonStyle::fill(false, false, hovering, KestrinButtonSurface::panel);
        if (fill.alpha() > 0) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(option.rect), m_metrics.cornerRadius, m_metrics.cornerRadius);
            painter->fillPath(shape, fill);
        }
    }
    const QFont font = option.font;
    const QFontMetrics metrics(font);
    const int width = textWidth(option, m_metrics);
    int y = option.rect.top() + m_metrics.padTop;
    const int x = option.rect.left() + m_metrics.padLeft;
    painter->setFont(font);
    painter->setPen(systemColor(SystemColor::label));
    for (const QString& line : PanelParts::wrappedLines(index.data(Qt::DisplayRole).toString(), font, width, maxTitleLines)) {
        painter->drawText(QRect(x, y, width, metrics.lineSpacing()), Qt::AlignLeading | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
    if (m_captionRole != 0) {
        const QVariant caption = index.data(m_captionRole);
        if (caption.isValid()) {
            const QFont captionFont = textFont(TextStyle::caption);
            y += m_metrics.spacing;
            painter->setFont(captionFont);
            painter->setPen(systemColor(SystemColor::secondaryLabel));
            painter->drawText(QRect(x, y, width, QFontMetrics(captionFont).lineSpacing()),
                              Qt::AlignLeading | Qt::AlignVCenter, caption.toString());
        }
    }
    painter->restore();
}

} // namespace kestrin
