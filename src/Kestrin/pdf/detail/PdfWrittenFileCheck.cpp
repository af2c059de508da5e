#include "pdf/detail/PdfWrittenFileCheck.h"

#include "pdf/detail/PdfPageTree.h"

#include <cstring>
#include <vector>

namespace kestrin::pdfdetail {

namespace {

bool sameString(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
    const size_t length = pdf_to_str_len(ctx, a);
    return length == pdf_to_str_len(ctx, b) && std::memcmp(pdf_to_str_buf(ctx, a), pdf_to_str_buf(ctx, b), length) == 0;
}

bool sameAnnotation(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
    return pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)), pdf_dict_get(ctx, b, PDF_NAME(Subtype))) &&
           sameString(ctx, pdf_dict_gets(ctx, a, "NM"), pdf_dict_gets(ctx, b, "NM")) &&
           sameString(ctx, pdf_dict_get(ctx, a, PDF_NAME(Contents)), pdf_dict_get(ctx, b, PDF_NAME(Contents)));
}

// The first page whose annotations differ, or -1 when none does. Throws MuPDF errors.
int firstDifferentPage(fz_context* ctx, const std::vector<pdf_obj*>& ours, const std::vector<pdf_obj*>& theirs) {
    for (size_t page = 0; page < ours.size(); ++page) {
        pdf_obj* a = pdf_dict_get(ctx, ours[page], PDF_NAME(Annots));
        pdf_obj* b = pdf_dict_get(ctx, theirs[page], PDF_NAME(Annots));
        const int count = pdf_array_len(ctx, a);
        if (count != pdf_array_len(ctx, b)) {
            return int(page);
        }
        for (int i = 0; i < count; ++i) {
            if (!sameAnnotation(ctx, pdf_array_get(ctx, a, i), pdf_array_get(ctx, b, i))) {
                return int(page);
            }
        }
    }
    return -1;
}

} // namespace

bool writtenFileMatches(fz_context* ctx, pdf_document* doc, const QByteArray& path, QString* reason) {
    pdf_document* written = nullptr;
    bool locked = false;
    bool repaired = false;
    int pages = -1;
    int writtenPages = -1;
    int differentPage = -1;
    std::vector<pdf_obj*> ours;
    std::vector<pdf_obj*> theirs;
    QString error;
    const bool read = guarded(
        ctx,
        [&] {
            written = pdf_open_document(ctx, path.constData());
            if (pdf_needs_password(ctx, written) && !pdf_authenticate_password(ctx, written, "")) {
                locked = true;
                return;
            }
            pages = pdf_count_pages(ctx, doc);
            writtenPages = pdf_count_pages(ctx, written);
            repaired = pdf_was_repaired(ctx, written);
            if (repaired || pages != writtenPages) {
                return;
            }
            ours = pageObjects(ctx, doc, pages);
            theirs = pageObjects(ctx, written, pages);
            if (ours.size() == theirs.size()) {
                differentPage = firstDifferentPage(ctx, ours, theirs);
            }
        },
        &error);
    pdf_drop_document(ctx, written);
    if (!read) {
        setReason(reason, QStringLiteral("the written file cannot be read back: ") + error);
    } else if (locked) {
        setReason(reason, QStringLiteral("the written file does not open with its password"));
    } else if (repaired) {
        setReason(reason, QStringLiteral("the written file is damaged"));
    } else if (pages != writtenPages) {
        setReason(reason, QStringLiteral("the written file has %1 pages instead of %2").arg(writtenPages).arg(pages));
    } else if (ours.size() != theirs.size()) {
        setReason(reason, QStringLiteral("the written file's page tree differs"));
    } else if (differentPage >= 0) {
        setReason(reason, QStringLiteral("the markups of page %1 did not read back as written").arg(differentPage + 1));
    } else {
        return true;
    }
    return false;
}

} // namespace kestrin::pdfdetail
