#pragma once

#include "pdf/PdfTextRange.h"

#include <QPointF>

#include <memory>

namespace kestrin {

namespace pdfdetail {
struct PdfPageText;
}

// One page's text, extracted once (PdfPage::textLayout) so that every step of a text
// selection drag reads it without extracting the page again under the document's lock.
// A plain value: copies share the text.
class PdfTextLayout {
public:
    PdfTextLayout() = default;

    // The characters between two user-space points in reading order: each point stands for the
    // gap before or after the character nearest it (after when it lies right of the character's
    // middle), and the run is what lies between the two gaps. Empty when both fall in one gap or
    // the page has no text.
    PdfTextRange between(const QPointF& from, const QPointF& to) const;

private:
    explicit PdfTextLayout(std::shared_ptr<const pdfdetail::PdfPageText> text) : m_text(std::move(text)) {}
    std::shared_ptr<const pdfdetail::PdfPageText> m_text;

    friend class PdfPage;
};

} // namespace kestrin
