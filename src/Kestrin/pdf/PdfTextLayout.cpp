#include "pdf/PdfTextLayout.h"

#include "pdf/detail/PdfPageText.h"

#include <algorithm>
#include <optional>

namespace kestrin {

PdfTextRange PdfTextLayout::between(const QPointF& from, const QPointF& to) const {
    PdfTextRange range;
    if (!m_text) {
        return range;
    }
    const QTransform toDevice = m_text->toUser.inverted();
    // The gap (0 ..= size) a device point stands for.
    auto gapAt = [&](const QPointF& user) -> std::optional<qsizetype> {
        const QPointF p = toDevice.map(user);
        // Characters level with the point come first: beyond a line's end the point stays on
        // that line, however near a longer line below reaches.
        std::optional<qsizetype> best;
        bool bestLevel = false;
        double bestDistance = 0;
        for (std::size_t i = 0; i < m_text->boxes.size(); ++i) {
            if (m_text->lineOf[i] < 0) {
                continue;
            }
            const QRectF& b = m_text->boxes[i];
            const double dx = std::max({b.left() - p.x(), 0.0, p.x() - b.right()});
            const double dy = std::max({b.top() - p.y(), 0.0, p.y() - b.bottom()});
            const bool level = dy == 0;
            const double d = dx * dx + dy * dy;
            if (!best || (level && !bestLevel) || (level == bestLevel && d < bestDistance)) {
                best = qsizetype(i);
                bestLevel = level;
                bestDistance = d;
            }
        }
        if (!best) {
            return std::nullopt;
        }
        const QRectF& b = m_text->boxes[std::size_t(*best)];
        return p.x() > b.center().x() ? *best + 1 : *best;
    };
    const std::optional<qsizetype> a = gapAt(from);
    const std::optional<qsizetype> b = gapAt(to);
    if (!a || !b) {
        return range;
    }
    qsizetype first = std::min(*a, *b);
    qsizetype last = std::max(*a, *b);
    // A run never starts or ends with the line feed that joins two lines.
    while (first < last && m_text->lineOf[std::size_t(first)] < 0) {
        ++first;
    }
    while (last > first && m_text->lineOf[std::size_t(last - 1)] < 0) {
        --last;
    }
    if (first >= last) {
        return range;
    }
    range.text = m_text->text.mid(first, last - first);
    range.lineRects = m_text->lineRects(first, last);
    return range;
}

} // namespace kestrin
