/*
 * Goes through the object numbers of an encrypted document and gives each stream with a stored
 * length of zero a short deflated body that inflates to nothing. Errors in a single stream are
 * rethrown after its temporaries are released, and end the whole pass as a false result; streams
 * filled before that stay changed.
 */
#include "pdf/detail/PdfEmptyStreams.h"

#include "pdf/detail/PdfObjects.h"

namespace kestrin::pdfdetail {

namespace {

// A stream that decodes to nothing, given one more Flate layer in front of its filters.
void fillWithNothing(fz_context* ctx, pdf_document* doc, int num) {
    pdf_obj* ref = nullptr;
    fz_buffer* buffer = nullptr;
    unsigned char* deflated = nullptr;
    fz_var(ref);
    fz_var(buffer);
    fz_var(deflated);
    fz_try(ctx) {
        ref = pdf_new_indirect(ctx, doc, num, 0);
        pdf_obj* dict = pdf_resolve_indirect(ctx, ref);
        pdf_obj* filter = pdf_dict_get(ctx, dict, PDF_NAME(Filter));
        pdf_obj* parms = pdf_dict_get(ctx, dict, PDF_NAME(DecodeParms));
        // Filters are decoded in array order, so FlateDecode has to come first: it turns the new
        // bytes back into the empty data the old filters had before.
        if (pdf_is_array(ctx, filter)) {
            pdf_array_insert(ctx, filter, PDF_NAME(FlateDecode), 0);
        } else if (pdf_is_name(ctx, filter)) {
            // The array holds the old filter before the dictionary lets go of it.
            pdf_obj* filters = pdf_new_array(ctx, doc, 2);
            pdf_array_push(ctx, filters, PDF_NAME(FlateDecode));
            pdf_array_push(ctx, filters, filter);
            pdf_dict_put_drop(ctx, dict, PDF_NAME(Filter), filters);
        } else {
            pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
        }
        // Parameters match filters by position, so null takes the place of the new Flate layer. A
        // single LZWDecode with a dictionary becomes [FlateDecode LZWDecode] with [null,
        // dictionary].
        if (pdf_is_array(ctx, parms)) {
            pdf_array_insert(ctx, parms, PDF_NULL, 0);
        } else if (pdf_is_dict(ctx, parms)) {
            pdf_obj* all = pdf_new_array(ctx, doc, 2);
            pdf_array_push(ctx, all, PDF_NULL);
            pdf_array_push(ctx, all, parms);
            pdf_dict_put_drop(ctx, dict, PDF_NAME(DecodeParms), all);
        }
        size_t size = 0;
        static const unsigned char nothing = 0;
        deflated = fz_new_deflated_data(ctx, &size, &nothing, 0, FZ_DEFLATE_DEFAULT);
        buffer = fz_new_buffer_from_data(ctx, deflated, size);
        // The buffer owns the bytes now; without this the cleanup below would free them twice.
        deflated = nullptr;
        // The last argument says the data is already encoded, so MuPDF keeps the Filter entry set
        // above.
        pdf_update_stream(ctx, doc, ref, buffer, 1);
    }
    fz_always(ctx) {
        fz_free(ctx, deflated);
        fz_drop_buffer(ctx, buffer);
        pdf_drop_obj(ctx, ref);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace

bool PdfEmptyStreams::fill(fz_context* ctx, pdf_document* doc, QString* reason) {
    if (!doc->crypt) {
        return true;
    }
    return guarded(
        ctx,
        [&] {
            const int count = pdf_xref_len(ctx, doc);
            // Object 0 is the head of the free list and never a stream.
            for (int num = 1; num < count; ++num) {
                if (!pdf_obj_num_is_stream(ctx, doc, num)) {
                    continue;
                }
                // An unreadable stream is left as it is: the writer copies what it can.
                const std::optional<size_t> length = PdfObjects::storedStreamLength(ctx, doc, num);
                // A length that could not be read is an empty optional, which does not equal 0.
                if (length == 0u) {
                    fillWithNothing(ctx, doc, num);
                }
            }
        },
        reason);
}

} // namespace kestrin::pdfdetail
