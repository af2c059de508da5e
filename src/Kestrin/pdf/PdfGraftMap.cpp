#include "pdf/PdfGraftMap.h"

#include "pdf/detail/PdfDocumentData.h"
#include "pdf/detail/PdfObjects.h"

#include <mutex>

namespace kestrin {

using namespace pdfdetail;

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
    std::scoped_lock lock(m_data->target->mutex, m_data->source->mutex);
    pdf_document* source = m_data->source->doc;
    int xrefLength = 0;
    if (!guarded(ctx, [&] { xrefLength = pdf_xref_len(ctx, source); }, reason) ||
        !PdfObjects::checkWritable(value, xrefLength, reason)) {
        return std::nullopt;
    }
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

} // namespace kestrin
