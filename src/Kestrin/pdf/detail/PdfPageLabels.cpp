/*
 * Works out the label of one page from the document's /PageLabels number tree. label() has visit()
 * search the tree for the range that covers the page, then joins that range's prefix to a number
 * written by number() in the range's style. The result is absent when no range applies or an entry
 * is malformed, which differs from an empty label.
 */
#include "pdf/detail/PdfPageLabels.h"

#include "pdf/detail/PdfObjects.h"
#include "support/NumberFormat.h"

#include <set>

namespace kestrin::pdfdetail {

namespace {

// State of one search. A bestKey of -1 means no range has been found; bestValue is borrowed from
// the document.
struct Walk {
    fz_context* ctx = nullptr;
    int target = 0;
    int nodes = 0;
    std::set<int> visited;
    qint64 bestKey = -1;
    pdf_obj* bestValue = nullptr;
};

// Every node is read: /Limits could prune the walk, but a file's limits may lie.
void visit(Walk& w, pdf_obj* node, int depth) {
    fz_context* ctx = w.ctx;
    // The node count covers the whole walk, while depth covers one branch. Hitting either limit
    // skips the node but keeps the best range found so far.
    if (depth > PdfPageLabels::kMaxDepth || ++w.nodes > PdfPageLabels::kMaxNodes) {
        return;
    }
    const int num = pdf_to_num(ctx, node);
    if (num != 0 && !w.visited.insert(num).second) {
        return;
    }
    pdf_obj* nums = pdf_dict_get(ctx, node, PDF_NAME(Nums));
    const int count = pdf_array_len(ctx, nums);
    // /Nums alternates keys and values, so a last key without a value is ignored.
    for (int i = 0; i + 1 < count; i += 2) {
        pdf_obj* key = pdf_array_get(ctx, nums, i);
        if (!pdf_is_int(ctx, key)) {
            continue;
        }
        const qint64 start = pdf_to_int64(ctx, key);
        // The range with the highest start not beyond the page wins: with starts 0, 4 and 10, page
        // index 7 belongs to 4. On equal starts the later one wins.
        if (start >= 0 && start <= w.target && start >= w.bestKey) {
            w.bestKey = start;
            w.bestValue = pdf_array_get(ctx, nums, i + 1);
        }
    }
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    const int kidCount = pdf_array_len(ctx, kids);
    for (int i = 0; i < kidCount; ++i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        if (pdf_is_dict(ctx, kid)) {
            visit(w, kid, depth + 1);
        }
    }
}

// The subtractive pairs stand in the table in falling order, so taking the largest that fits is
// enough: 1994 gives m, cm, xc, iv.
QString roman(qint64 value) {
    static const std::pair<int, const char*> digits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
        {50, "l"},   {40, "xl"},  {10, "x"},  {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"},
    };
    QString text;
    for (const auto& [amount, letters] : digits) {
        for (; value >= amount; value -= amount) {
            text += QLatin1String(letters);
        }
    }
    return text;
}

// The numeric part in style D, R, r, A or a; absent for another style or a number the style
// cannot write (below 1, or beyond PdfPageLabels::kMaxLettered for roman and letters).
std::optional<QString> number(char style, qint64 value) {
    if (value < 1) {
        return std::nullopt;
    }
    switch (style) {
    case 'D':
        return ostrel::formatFixed(double(value), 0); // exact: starts stay below 2^31
    case 'R':
    case 'r':
        if (value > PdfPageLabels::kMaxLettered) {
            return std::nullopt;
        }
        return style == 'R' ? roman(value).toUpper() : roman(value);
    // The letter repeats once more for every 26: 28 gives (27 / 26) + 1 = 2 letters at offset 1,
    // so BB.
    case 'A':
    case 'a':
        if (value > PdfPageLabels::kMaxLettered) {
            return std::nullopt;
        }
        // A to Z, then AA to ZZ, then AAA ...
        return QString(qsizetype((value - 1) / 26 + 1), QChar((style == 'A' ? 'A' : 'a') + int((value - 1) % 26)));
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> PdfPageLabels::label(fz_context* ctx, pdf_document* doc, int pageIndex) {
    if (pageIndex < 0) {
        return std::nullopt;
    }
    pdf_obj* root = nullptr;
    if (!guarded(ctx, [&] { root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/PageLabels"); }) ||
        !pdf_is_dict(ctx, root)) {
        return std::nullopt;
    }
    Walk w;
    w.ctx = ctx;
    w.target = pageIndex;
    visit(w, root, 0);
    // Covers pages before the first range as well as a range whose value is not a dictionary.
    if (w.bestKey < 0 || !pdf_is_dict(ctx, w.bestValue)) {
        return std::nullopt;
    }

    pdf_obj* prefixObject = pdf_dict_get(ctx, w.bestValue, PDF_NAME(P));
    pdf_obj* styleObject = pdf_dict_get(ctx, w.bestValue, PDF_NAME(S));
    pdf_obj* startObject = pdf_dict_gets(ctx, w.bestValue, "St");
    // An entry of the wrong type makes the label absent; a missing one is allowed.
    if ((prefixObject && !pdf_is_string(ctx, prefixObject)) || (styleObject && !pdf_is_name(ctx, styleObject)) ||
        (startObject && !pdf_is_int(ctx, startObject))) {
        return std::nullopt;
    }
    const qint64 start = startObject ? pdf_to_int64(ctx, startObject) : 1;
    if (start < 1 || start > kMaxStart) {
        return std::nullopt;
    }
    QString text;
    if (prefixObject) {
        text = PdfObjects::read(ctx, prefixObject).toText().value_or(QString());
    }
    // A missing style becomes an empty string, which the test below treats as no number.
    const char* style = styleObject ? pdf_to_name(ctx, styleObject) : "";
    // Only the five styles write a number; with another style, as with none, the label is the prefix.
    if (style[0] != '\0' && style[1] == '\0' && QByteArrayView("DRrAa").contains(style[0])) {
        // Counts on from the range's first page: start 5 in a range from index 4 gives 8 for page
        // index 7.
        const std::optional<QString> digits = number(style[0], start + (pageIndex - w.bestKey));
        // A number the style cannot write drops the whole label, prefix included.
        if (!digits) {
            return std::nullopt;
        }
        text += *digits;
    }
    return text;
}

} // namespace kestrin::pdfdetail
