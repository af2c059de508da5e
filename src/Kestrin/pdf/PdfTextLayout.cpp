#include "pdf/PdfTextLayout.h"

#include "pdf/detail/PdfPageText.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kestrin {

PdfTextRange PdfTextLayout::between(const QPointF& from, const QPointF& to) const {
    PdfTextRange range;
    if (!m_text) {
        return range;
    }
    const QTransform toDevice = m_text->toUser.inverted();
    // The gap (0 ..= size) a device point stands for.
    // Each line's horizontal reach, to tell a line of the same column from one across the page.
    std::vector<std::pair<double, double>> reach;
    for (std::size_t i = 0; i < m_text->boxes.size(); ++i) {
        const int line = m_text->lineOf[i];
        if (line < 0) {
            continue;
        }
        const QRectF& b = m_text->boxes[i];
        if (std::size_t(line) >= reach.size()) {
            reach.resize(std::size_t(line) + 1, {b.left(), b.right()});
        }
        reach[std::size_t(line)].first = std::min(reach[std::size_t(line)].first, b.left());
        reach[std::size_t(line)].second = std::max(reach[std::size_t(line)].second, b.right());
    }
    auto sameColumn = [&](qsizetype i, qsizetype j) {
        const auto& a = reach[std::size_t(m_text->lineOf[std::size_t(i)])];
        const auto& b = reach[std::size_t(m_text->lineOf[std::size_t(j)])];
        return a.first <= b.second && b.first <= a.second;
    };
    // The gap (0 ..= size) a device point stands for.
    auto gapAt = [&](const QPointF& user) -> std::optional<qsizetype> {
        const QPointF p = toDevice.map(user);
        // The nearest character, and the nearest one level with the point. Beyond a line's end
        // the point stays on that line, however near a longer line below reaches; but a line
        // level with the point across the page does not win over the text right beside it.
        std::optional<qsizetype> nearest;
        std::optional<qsizetype> level;
        double nearestDistance = 0;
        double levelDistance = 0;
        for (std::size_t i = 0; i < m_text->boxes.size(); ++i) {
            if (m_text->lineOf[i] < 0) {
                continue;
            }
            const QRectF& b = m_text->boxes[i];
            const double dx = std::max({b.left() - p.x(), 0.0, p.x() - b.right()});
            const double dy = std::max({b.top() - p.y(), 0.0, p.y() - b.bottom()});
            const double d = dx * dx + dy * dy;
            if (!nearest || d < nearestDistance) {
                nearest = qsizetype(i);
                nearestDistance = d;
            }
            if (dy == 0 && (!level || d < levelDistance)) {
                level = qsizetype(i);
                levelDistance = d;
            }
        }
        if (!nearest) {
            return std::nullopt;
        }
        const qsizetype best = level && sameColumn(*level, *nearest) ? *level : *nearest;
        const QRectF& b = m_text->boxes[std::size_t(best)];
        return p.x() > b.center().x() ? best + 1 : best;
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
