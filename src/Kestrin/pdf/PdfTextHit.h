#pragma once

#include <QRectF>
#include <QString>

#include <vector>

namespace kestrin {

// One occurrence found by PdfDocument::search.
struct PdfTextHit {
    int pageIndex = 0;
    // The matched text as the page has it (its letter case, line feeds between lines).
    QString text;
    // One rectangle per text line the match covers, in user space.
    std::vector<QRectF> rects;

    // All rectangles united.
    QRectF bounds() const {
        QRectF united;
        for (const QRectF& r : rects) {
            united = united.isNull() ? r : united.united(r);
        }
        return united;
    }
};

} // namespace kestrin
