/*
 * Copies values and streams from one open PDF document into another. Both copying methods share
 * one MuPDF graft map, made by whichever first needs it and kept until destruction, so an object
 * reached by several calls is copied once and then referred to again. Each call refuses a source
 * that is also the target, locks both documents, checks the value, does the MuPDF work inside
 * guarded() and drops its temporary objects afterwards.
 */
#include "pdf/PdfGraftMap.h"

#include "pdf/detail/PdfDocumentData.h"
#include "pdf/detail/PdfObjects.h"

#include <mutex>

namespace kestrin {

using namespace pdfdetail;

// Shares ownership of both documents, so they outlive the map even when the caller's handles are
// gone. The map stays null until the first copy.
struct PdfGraftMap::Data {
    std::shared_ptr<PdfDocumentData> target;
    std::shared_ptr<PdfDocumentData> source;
    pdf_graft_map* map = nullptr;
};

PdfGraftMap::PdfGraftMap(const PdfDocument& target, const PdfDocument& source)
    : m_data(std::make_unique<Data>(Data{target.m_data, source.m_data, nullptr})) {}

PdfGraftMap::~PdfGraftMap() {
    if (m_data->map) {
        if (fz_context* ctx = threadContext()) {
            // A map exists only if source and target differ, as both copying methods refuse
            // otherwise, so one mutex is not locked twice here.
            std::scoped_lock lock(m_data->target->mutex, m_data->source->mutex);
            pdf_drop_graft_map(ctx, m_data->map);
        }
    }
}

std::optional<PdfValue> PdfGraftMap::graft(const PdfValue& value, QString* reason) {
    fz_context* ctx = threadContext();
    if (!ctx) {
        setReason(reason, QStringLiteral("MuPDF could not start"));
        return std::nullopt;
    }
    if (m_data->target == m_data->source) {
        setReason(reason, QStringLiteral("source and target are one document"));
        return std::nullopt;
    }
    // Takes both mutexes together without deadlock, even while another map copies the opposite
    // way. The test above must come first, since one document would mean the same mutex twice.
    std::scoped_lock lock(m_data->target->mutex, m_data->source->mutex);
    pdf_document* source = m_data->source->doc;
    int xrefLength = 0;
    // References in this value name objects of the source, so the source's table sets the limit;
    // copyStream checks against the target's instead.
    if (!guarded(ctx, [&] { xrefLength = pdf_xref_len(ctx, source); }, reason) ||
        !PdfObjects::checkWritable(value, xrefLength, reason)) {
        return std::nullopt;
    }
    // A reference to the member, so a map made in a step that later throws is still kept for the
    // next call and for the destructor.
    pdf_graft_map*& map = m_data->map;
    pdf_document* target = m_data->target->doc;
    pdf_obj* original = nullptr;
    pdf_obj* copy = nullptr;
    const bool ok = guarded(
        ctx,
        [&] {
            if (!map) {
                map = pdf_new_graft_map(ctx, target);
            }
            original = PdfObjects::build(ctx, source, value);
            copy = pdf_graft_mapped_object(ctx, map, original);
        },
        reason);
    std::optional<PdfValue> result;
    if (ok) {
        result = PdfObjects::read(ctx, copy, false);
    }
    pdf_drop_obj(ctx, copy);
    pdf_drop_obj(ctx, original);
    return result;
}

std::optional<PdfValue> PdfGraftMap::copyStream(const PdfDictionary& dictionary, const PdfValue& stream,
                                                QString* reason) {
    fz_context* ctx = threadContext();
    const std::optional<int> number = stream.toReference();
    if (!ctx || !number) {
        setReason(reason, ctx ? QStringLiteral("not a reference") : QStringLiteral("MuPDF could not start"));
        return std::nullopt;
    }
    if (m_data->target == m_data->source) {
        setReason(reason, QStringLiteral("source and target are one document"));
        return std::nullopt;
    }
    std::scoped_lock lock(m_data->target->mutex, m_data->source->mutex);
    pdf_document* source = m_data->source->doc;
    pdf_document* target = m_data->target->doc;
    const PdfValue value = PdfValue::dictionary(dictionary);
    int xrefLength = 0;
    if (!guarded(ctx, [&] { xrefLength = pdf_xref_len(ctx, target); }, reason) ||
        !PdfObjects::checkWritable(value, xrefLength, reason)) {
        return std::nullopt;
    }
    pdf_graft_map*& map = m_data->map;
    pdf_obj* original = nullptr;
    pdf_obj* dict = nullptr;
    fz_buffer* bytes = nullptr;
    pdf_obj* ref = nullptr;
    const bool ok = guarded(
        ctx,
        [&] {
            if (*number <= 0 || *number >= pdf_xref_len(ctx, source)) {
                fz_throw(ctx, FZ_ERROR_GENERIC, "no object %d", *number);
            }
            original = pdf_new_indirect(ctx, source, *number, stream.referenceGeneration());
            if (!pdf_is_stream(ctx, original)) {
                fz_throw(ctx, FZ_ERROR_GENERIC, "object %d is not a stream", *number);
            }
            if (!map) {
                map = pdf_new_graft_map(ctx, target);
            }
            dict = PdfObjects::build(ctx, target, value);
            // The bytes are copied still encoded, so the source's filter entries must replace the
            // caller's. Where the source has none, the caller's entry is just removed. Grafting
            // copies along whatever such an entry refers to.
            for (pdf_obj* key : {PDF_NAME(Filter), PDF_NAME(DecodeParms)}) {
                pdf_dict_del(ctx, dict, key);
                if (pdf_obj* entry = pdf_dict_get(ctx, original, key)) {
                    pdf_dict_put_drop(ctx, dict, key, pdf_graft_mapped_object(ctx, map, entry));
                }
            }
            bytes = pdf_load_raw_stream(ctx, original);
            // The 1 says that the bytes are already encoded, so they are stored as they are.
            ref = pdf_add_stream(ctx, target, bytes, dict, 1);
        },
        reason);
    fz_drop_buffer(ctx, bytes);
    pdf_drop_obj(ctx, dict);
    pdf_drop_obj(ctx, original);
    if (!ok) {
        pdf_drop_obj(ctx, ref);
        return std::nullopt;
    }
    const int added = pdf_to_num(ctx, ref);
    pdf_drop_obj(ctx, ref);
    return PdfValue::reference(added);
}

} // namespace kestrin
