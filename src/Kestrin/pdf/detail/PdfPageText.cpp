/*
 * Runs a page's contents through MuPDF's structured text device and flattens the result into one
 * string. Extraction appends to text, lineOf and boxes in step, so one index serves all three. A
 * later call to lineRects reads a range by that index and unites the boxes line by line. Boxes
 * stay in device space until then, when the inverted page matrix maps them back.
 */
#include "pdf/detail/PdfPageText.h"

#include <map>

namespace kestrin::pdfdetail {

namespace {

QRectF toQRect(const fz_rect& r) {
    return QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
}

QTransform toQTransform(const fz_matrix& m) {
    return QTransform(m.a, m.b, m.c, m.d, m.e, m.f);
}

} // namespace

std::optional<PdfPageText> PdfPageText::extract(fz_context* ctx, pdf_document* doc, int pageIndex) {
    // Declared outside the guarded call so that whatever was made before a MuPDF error can still
    // be dropped after it.
    pdf_page* page = nullptr;
    fz_stext_page* stext = nullptr;
    fz_device* device = nullptr;
    fz_matrix ctm = fz_identity;
    const bool ok = guarded(ctx, [&] {
        page = pdf_load_page(ctx, doc, pageIndex);
        pdf_page_transform(ctx, page, nullptr, &ctm);
        stext = fz_new_stext_page(ctx, fz_bound_page(ctx, &page->super));
        fz_stext_options options{};
        device = fz_new_stext_device(ctx, stext, &options);
        fz_run_page_contents(ctx, &page->super, device, fz_identity, nullptr);
        fz_close_device(ctx, device);
    });
    fz_drop_device(ctx, device);
    if (page) {
        fz_drop_page(ctx, &page->super);
    }
    if (!ok) {
        fz_drop_stext_page(ctx, stext);
        return std::nullopt;
    }

    PdfPageText result;
    result.toUser = toQTransform(ctm).inverted();
    int line = 0;
    for (fz_stext_block* block = stext->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) {
            continue;
        }
        for (fz_stext_line* l = block->u.t.first_line; l; l = l->next) {
            // Counted across blocks, so the feed goes before every line but the first. Lines "ab"
            // and "c" give "ab\nc" with lineOf 0, 0, -1, 1.
            if (line > 0) {
                result.text.append(QChar(u'\n'));
                result.lineOf.push_back(-1);
                result.boxes.emplace_back();
            }
            for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                const QRectF box = toQRect(fz_rect_from_quad(ch->quad));
                char32_t c = ch->c >= 0 && ch->c <= 0x10FFFF ? static_cast<char32_t>(ch->c) : U'\uFFFD';
                const QString unit = QString::fromUcs4(&c, 1);
                // A character beyond U+FFFF becomes two units, which share its line and box.
                for (QChar u : unit) {
                    result.text.append(u);
                    result.lineOf.push_back(line);
                    result.boxes.push_back(box);
                }
            }
            ++line;
        }
    }
    fz_drop_stext_page(ctx, stext);
    return result;
}

std::vector<QRectF> PdfPageText::lineRects(qsizetype from, qsizetype to) const {
    // Ordered by line number, so the rectangles come out in reading order.
    std::map<int, QRectF> perLine;
    for (qsizetype i = std::max<qsizetype>(0, from); i < to && i < text.size(); ++i) {
        const int line = lineOf[static_cast<std::size_t>(i)];
        if (line < 0) {
            continue;
        }
        const QRectF& box = boxes[static_cast<std::size_t>(i)];
        auto [it, inserted] = perLine.try_emplace(line, box);
        if (!inserted) {
            it->second = it->second.united(box);
        }
    }
    std::vector<QRectF> rects;
    rects.reserve(perLine.size());
    for (const auto& [line, box] : perLine) {
        rects.push_back(toUser.mapRect(box));
    }
    return rects;
}

} // namespace kestrin::pdfdetail
