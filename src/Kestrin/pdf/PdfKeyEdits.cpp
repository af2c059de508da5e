/*
 * Turns each set or remove call into one queued edit, pairing the bare key with its number from a
 * binary search of MuPDF's name table.
 */
#include "pdf/PdfKeyEdits.h"

#include "pdf/detail/PdfContext.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace kestrin {

namespace {

struct KnownName {
    const char* text;
    int number;
};

// MuPDF's own table of names, sorted as strcmp sorts them.
#define PDF_MAKE_NAME(STRING, NAME) {STRING, PDF_ENUM_NAME_##NAME},
constexpr KnownName kKnownNames[] = {
#include <mupdf/pdf/name-table.h>
};
#undef PDF_MAKE_NAME

int knownName(const QByteArray& key) {
    const char* text = key.constData();
    const auto at =
        std::lower_bound(std::begin(kKnownNames), std::end(kKnownNames), text,
                         [](const KnownName& n, const char* t) { return std::strcmp(n.text, t) < 0; });
    // The search stops at the first name not less than the key, so an unlisted key lands on a
    // neighbour or the end, and both give 0.
    return at != std::end(kKnownNames) && std::strcmp(at->text, text) == 0 ? at->number : 0;
}

} // namespace

void PdfKeyEdits::set(QByteArrayView key, PdfValue value) {
    QByteArray bare = pdfBareName(key).toByteArray();
    // Looked up first, because the push below moves the key's bytes away.
    const int known = knownName(bare);
    m_edits.push_back({std::move(bare), std::move(value), known});
}

// Earlier edits of the same key stay queued: a set, then a remove, leaves two.
void PdfKeyEdits::remove(QByteArrayView key) {
    QByteArray bare = pdfBareName(key).toByteArray();
    const int known = knownName(bare);
    m_edits.push_back({std::move(bare), std::nullopt, known});
}

} // namespace kestrin
