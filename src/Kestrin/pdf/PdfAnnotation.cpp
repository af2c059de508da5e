/*
 * Reads and edits one annotation dictionary through MuPDF. A call that touches the dictionary
 * first gets the thread's context and then holds the document's mutex until it is done. Without a
 * context, reads give an empty answer and edits return false with a reason. An edit that gets past
 * its checks also drops the annotation's display list and reports the annotation as edited, still
 * under the lock.
 */
#include "pdf/PdfAnnotation.h"

#include "pdf/detail/PdfDocumentData.h"
#include "pdf/detail/PdfObjects.h"

namespace kestrin {

using namespace pdfdetail;

namespace {

// The name goes to MuPDF as a C string, which ends at the first null byte: a key of "AB", a null
// byte and "C" would otherwise change the entry "AB".
bool validKey(const QByteArray& key, QString* reason) {
    if (key.isEmpty() || key.contains('\0')) {
        setReason(reason, QStringLiteral("not a valid key"));
        return false;
    }
    return true;
}

} // namespace

QByteArray PdfAnnotation::subtype() const {
    const std::optional<PdfValue> v = value("Subtype");
    return v ? v->toName().value_or(QByteArray()) : QByteArray();
}

std::optional<PdfValue> PdfAnnotation::value(QByteArrayView key) const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return std::nullopt;
    }
    // A view need not end in a null byte, which pdf_dict_gets relies on, so the name is copied.
    const QByteArray name = pdfBareName(key).toByteArray();
    std::lock_guard lock(m_object->data->mutex);
    pdf_obj* found = pdf_dict_gets(ctx, m_object->obj, name.constData());
    if (!found) {
        return std::nullopt;
    }
    PdfValue v = PdfObjects::read(ctx, found);
    // PDF treats an entry whose value is null as one that is not there, and so does this answer.
    if (v.isNull()) {
        return std::nullopt;
    }
    return v;
}

bool PdfAnnotation::has(QByteArrayView key) const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return false;
    }
    const QByteArray name = pdfBareName(key).toByteArray();
    std::lock_guard lock(m_object->data->mutex);
    pdf_obj* found = pdf_dict_gets(ctx, m_object->obj, name.constData());
    if (!found) {
        return false;
    }
    // A direct value reads as null only when it is null; a reference is followed as value() does.
    return !(pdf_is_indirect(ctx, found) ? PdfObjects::read(ctx, found).isNull() : pdf_is_null(ctx, found));
}

std::vector<std::optional<PdfValue>> PdfAnnotation::values(const std::vector<const char*>& keys) const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        // One absent value for each key, so the result can still be indexed by the key's position.
        return std::vector<std::optional<PdfValue>>(keys.size());
    }
    std::lock_guard lock(m_object->data->mutex);
    return PdfObjects::readMembers(ctx, m_object->obj, keys);
}

bool PdfAnnotation::hasDrawableAppearance() const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return false;
    }
    std::lock_guard lock(m_object->data->mutex);
    pdf_obj* dict = m_object->obj;
    bool drawable = false;
    pdf_obj* normal = nullptr;
    bool parsed = true;
    // Both are changed inside the guarded block and read after it. MuPDF leaves a failing block by
    // a long jump, and fz_var keeps the latest values readable after one.
    fz_var(normal);
    fz_var(parsed);
    guarded(ctx, [&] {
        // The rectangle needs four entries and an area: [10 10 10 50] has no width and ends the
        // test here.
        pdf_obj* rect = pdf_dict_get(ctx, dict, PDF_NAME(Rect));
        if (!pdf_is_array(ctx, rect) || pdf_array_len(ctx, rect) != 4 ||
            fz_is_empty_rect(pdf_to_rect(ctx, rect))) {
            return;
        }
        const auto wasParsed = [&](pdf_obj* obj) {
            return !pdf_is_indirect(ctx, obj) || PdfObjects::isParsed(ctx, m_object->data->doc, pdf_to_num(ctx, obj));
        };
        normal = pdf_dict_getp(ctx, dict, "AP/N");
        // Asked before the type tests below, because those follow the reference and load the
        // object, after which it would look as if it had been parsed all along.
        parsed = wasParsed(normal);
        // MuPDF counts a stream as a dictionary too, so the second test tells a single appearance
        // from a table of states. In a table, an /AS of /On picks the entry /On, and the parsed
        // flag then speaks of that entry.
        if (pdf_is_dict(ctx, normal) && !pdf_is_stream(ctx, normal)) {
            normal = pdf_dict_get(ctx, normal, pdf_dict_get(ctx, dict, PDF_NAME(AS)));
            parsed = wasParsed(normal);
        }
        if (!pdf_is_stream(ctx, normal)) {
            return;
        }
        // The dictionary alone: decoding every stream made opening a file of a thousand
        // annotations half as slow again, and a stream whose bytes are damaged is drawn by
        // MuPDF as far as they go, as every reader draws it.
        pdf_obj* box = pdf_dict_get(ctx, normal, PDF_NAME(BBox));
        if (!pdf_is_array(ctx, box) || pdf_array_len(ctx, box) != 4) {
            return;
        }
        drawable = true;
    });
    // Parsed is false only when this call brought the object in from the file; one loaded earlier
    // is left in place. This stands outside the guarded block so that the early returns above
    // reach it too.
    if (!parsed) {
        // Looked at only: the import asks this of every annotation it adopts.
        PdfObjects::forgetParsed(ctx, m_object->data->doc, pdf_to_num(ctx, normal));
    }
    return drawable;
}

QList<QByteArray> PdfAnnotation::keys() const {
    QList<QByteArray> keys;
    fz_context* ctx = threadContext();
    if (!ctx) {
        return keys;
    }
    std::lock_guard lock(m_object->data->mutex);
    const int n = pdf_dict_len(ctx, m_object->obj);
    for (int i = 0; i < n; ++i) {
        pdf_obj* key = pdf_dict_get_key(ctx, m_object->obj, i);
        if (pdf_is_name(ctx, key)) {
            // The name is copied under the lock, as the characters belong to MuPDF.
            keys.append(QByteArray(pdf_to_name(ctx, key)));
        }
    }
    return keys;
}

bool PdfAnnotation::setValue(QByteArrayView key, const PdfValue& value, QString* reason) {
    fz_context* ctx = threadContext();
    if (!ctx) {
        setReason(reason, QStringLiteral("MuPDF could not start"));
        return false;
    }
    const QByteArray name = pdfBareName(key).toByteArray();
    if (!validKey(name, reason)) {
        return false;
    }
    PdfDocumentData& data = *m_object->data;
    std::lock_guard lock(data.mutex);
    int xrefLength = 0;
    // A value refused here leaves the dictionary, the display list and the record of edits
    // untouched.
    if (!guarded(ctx, [&] { xrefLength = pdf_xref_len(ctx, data.doc); }, reason) ||
        !PdfObjects::checkWritable(value, xrefLength, reason)) {
        return false;
    }
    pdf_obj* dict = m_object->obj;
    // pdf_dict_puts_drop takes over the reference to the built object, so nothing is left to
    // release here.
    const bool ok = guarded(
        ctx, [&] { pdf_dict_puts_drop(ctx, dict, name.constData(), PdfObjects::build(ctx, data.doc, value)); },
        reason);
    // Runs after a failed write too, so that no list made before the attempt is used after it.
    data.displayLists.dropAnnotation(ctx, m_number);
    data.annotationEdited(m_number);
    return ok;
}

bool PdfAnnotation::removeValue(QByteArrayView key, QString* reason) {
    fz_context* ctx = threadContext();
    if (!ctx) {
        setReason(reason, QStringLiteral("MuPDF could not start"));
        return false;
    }
    const QByteArray name = pdfBareName(key).toByteArray();
    if (!validKey(name, reason)) {
        return false;
    }
    PdfDocumentData& data = *m_object->data;
    std::lock_guard lock(data.mutex);
    pdf_obj* dict = m_object->obj;
    // Deleting a missing key is no error in MuPDF: the result stays true, and the annotation still
    // counts as edited.
    const bool ok = guarded(ctx, [&] { pdf_dict_dels(ctx, dict, name.constData()); }, reason);
    data.displayLists.dropAnnotation(ctx, m_number);
    data.annotationEdited(m_number);
    return ok;
}

bool PdfAnnotation::edit(const PdfKeyEdits& edits, QString* reason) {
    // Returns before the lock, so an empty set of edits does not mark the annotation as edited.
    if (edits.isEmpty()) {
        return true;
    }
    fz_context* ctx = threadContext();
    if (!ctx) {
        setReason(reason, QStringLiteral("MuPDF could not start"));
        return false;
    }
    PdfDocumentData& data = *m_object->data;
    std::lock_guard lock(data.mutex);
    const bool ok = PdfObjects::writeKeys(ctx, data.doc, m_object->obj, edits, reason);
    // Not tied to ok, since a false result can still mean that some keys were written. The list is
    // dropped once for the whole set.
    data.displayLists.dropAnnotation(ctx, m_number);
    data.annotationEdited(m_number);
    return ok;
}

bool PdfAnnotation::operator==(const PdfAnnotation& other) const {
    if (m_object->data != other.m_object->data || m_number != other.m_number) {
        return false;
    }
    // Annotations written directly into /Annots share the number 0, so two of them are told apart
    // by their dictionary pointers; any other number settles it alone.
    return m_number != 0 || m_object->obj == other.m_object->obj;
}

} // namespace kestrin
