/*
 * Converts MuPDF objects to PdfValue trees and back, and applies key edits to dictionaries.
 * Reading recurses through readAt, which copies values out and leaves references to streams and
 * nested dictionaries as numbers. Writing goes through writeKeys, which has checkWritable accept
 * each value before build turns it into a MuPDF object inside guarded(). The xref entry is the
 * state shared with MuPDF: isParsed looks at it before a read, and forgetParsed can undo the parse
 * that the read caused.
 */
#include "pdf/detail/PdfObjects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace kestrin::pdfdetail::PdfObjects {

namespace {

// Bounds both directions: readAt gives null below this depth, and checkAt refuses the value.
// Reading needs it because references to arrays are followed, so an array that holds a reference
// to itself would otherwise recurse without end.
constexpr int kMaxDepth = 64;

// MuPDF keeps reals as floats; read them back as the shortest decimal that gives that float,
// so 0.3 written comes back as 0.3 and not as 0.30000001192092896.
double widenReal(float f) {
    if (!std::isfinite(f)) {
        return f;
    }
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, f);
    // Starts as the plain widening, so a value is returned even if the conversion to text fails.
    double d = f;
    if (written.ec == std::errc()) {
        std::from_chars(buffer, written.ptr, d);
    }
    return d;
}

// The entry is borrowed from the document's xref, so callers must not free it. Null stands for a
// missing document, a number out of range or a failed look-up. Object 0 heads the free list, so
// usable numbers run from 1 to the xref length minus 1.
pdf_xref_entry* entryOf(fz_context* ctx, pdf_document* doc, int num) {
    pdf_xref_entry* entry = nullptr;
    fz_var(entry);
    if (!doc || num <= 0 || num >= pdf_xref_len(ctx, doc) ||
        !guarded(ctx, [&] { entry = pdf_get_xref_entry(ctx, doc, num); })) {
        return nullptr;
    }
    return entry;
}

// `top` stays true only while following references from the starting value; items and members are
// read with false. Depth counts followed references as well as containers, so a chain of
// references that circles back also ends in null.
PdfValue readAt(fz_context* ctx, pdf_obj* obj, int depth, bool top) {
    if (depth > kMaxDepth || !obj) {
        return {};
    }
    if (pdf_is_indirect(ctx, obj)) {
        const int num = pdf_to_num(ctx, obj);
        const int gen = pdf_to_gen(ctx, obj);
        pdf_document* doc = pdf_get_indirect_document(ctx, obj);
        // Must be asked before pdf_is_stream, which loads the object to answer. Afterwards it
        // would be true either way, and an object parsed earlier, perhaps edited since, could not
        // be told from one loaded here.
        const bool parsed = isParsed(ctx, doc, num);
        if (pdf_is_stream(ctx, obj)) {
            // Only its kind was asked.
            if (!parsed) {
                forgetParsed(ctx, doc, num);
            }
            return PdfValue::reference(num, gen);
        }
        pdf_obj* resolved = pdf_resolve_indirect(ctx, obj);
        if (!resolved) {
            return {};
        }
        // References to arrays and scalars are still followed here. If object 5 is the number 12,
        // [5 0 R] reads as [12]; if it is a dictionary, the item stays a reference to 5.
        if (!top && pdf_is_dict(ctx, resolved)) {
            return PdfValue::reference(num, gen);
        }
        return readAt(ctx, resolved, depth + 1, top);
    }
    if (pdf_is_bool(ctx, obj)) {
        return PdfValue::boolean(pdf_to_bool(ctx, obj));
    }
    if (pdf_is_int(ctx, obj)) {
        return PdfValue::integer(pdf_to_int64(ctx, obj));
    }
    if (pdf_is_real(ctx, obj)) {
        return PdfValue::real(widenReal(pdf_to_real(ctx, obj)));
    }
    if (pdf_is_name(ctx, obj)) {
        return PdfValue::name(QByteArrayView(pdf_to_name(ctx, obj)));
    }
    if (pdf_is_string(ctx, obj)) {
        // Copied by length and not up to a terminator, since a PDF string may hold zero bytes.
        const char* bytes = pdf_to_str_buf(ctx, obj);
        const size_t length = pdf_to_str_len(ctx, obj);
        return PdfValue::string(QByteArray(bytes, static_cast<qsizetype>(length)));
    }
    if (pdf_is_array(ctx, obj)) {
        const int n = pdf_array_len(ctx, obj);
        PdfArray items;
        items.reserve(static_cast<std::size_t>(std::max(0, n)));
        for (int i = 0; i < n; ++i) {
            // An unreadable item is kept as null, so the items after it keep their positions.
            items.push_back(readAt(ctx, pdf_array_get(ctx, obj, i), depth + 1, false));
        }
        return PdfValue::array(std::move(items));
    }
    if (pdf_is_dict(ctx, obj)) {
        const int n = pdf_dict_len(ctx, obj);
        PdfDictionary members;
        for (int i = 0; i < n; ++i) {
            pdf_obj* key = pdf_dict_get_key(ctx, obj, i);
            if (!pdf_is_name(ctx, key)) {
                continue;
            }
            members.emplace(QByteArray(pdf_to_name(ctx, key)),
                            readAt(ctx, pdf_dict_get_val(ctx, obj, i), depth + 1, false));
        }
        return PdfValue::dictionary(std::move(members));
    }
    return {};
}

// Visits the value depth first and stops at the first failure, whose reason is the one reported.
// It has to cover what build() takes for granted, because build() tests nothing itself.
bool checkAt(const PdfValue& value, int xrefLength, int depth, QString* reason) {
    if (depth > kMaxDepth) {
        setReason(reason, QStringLiteral("value nested too deeply"));
        return false;
    }
    switch (value.kind()) {
    case PdfValue::Kind::Real: {
        const double d = *value.toNumber();
        // build() narrows to float. 1e39 is finite as a double but above the largest float, about
        // 3.4e38, so it is refused here.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
            setReason(reason, QStringLiteral("real number not finite or out of range"));
            return false;
        }
        return true;
    }
    case PdfValue::Kind::Name:
        // Names reach MuPDF as C strings, so one holding A, NUL, B would be cut to A.
        if (value.toName()->contains('\0')) {
            setReason(reason, QStringLiteral("name holds a NUL byte"));
            return false;
        }
        return true;
    case PdfValue::Kind::Reference: {
        const int num = *value.toReference();
        // With an xref length of 10, references to objects 1 to 9 pass. This tests the range only,
        // not whether the entry is in use.
        if (num <= 0 || num >= xrefLength) {
            setReason(reason, QStringLiteral("reference to object %1, which the document does not hold").arg(num));
            return false;
        }
        return true;
    }
    case PdfValue::Kind::Array:
        for (const PdfValue& item : *value.toArray()) {
            if (!checkAt(item, xrefLength, depth + 1, reason)) {
                return false;
            }
        }
        return true;
    case PdfValue::Kind::Dictionary:
        for (const auto& [key, member] : *value.toDictionary()) {
            if (key.contains('\0')) {
                setReason(reason, QStringLiteral("key holds a NUL byte"));
                return false;
            }
            if (!checkAt(member, xrefLength, depth + 1, reason)) {
                return false;
            }
        }
        return true;
    // Nulls, booleans, integers and strings have no value that needs refusing.
    default:
        return true;
    }
}

// build() and its helpers run between a setjmp and a possible longjmp, so they own nothing with
// a destructor (the value is walked through references and pointers). Containers drop what they
// built so far before passing an error on.
pdf_obj* buildArray(fz_context* ctx, pdf_document* doc, const PdfArray& items) {
    // Created before fz_try: if this throws, there is nothing to drop yet.
    pdf_obj* array = pdf_new_array(ctx, doc, static_cast<int>(items.size()));
    fz_try(ctx) {
        const PdfValue* item = items.data();
        const PdfValue* end = item + items.size();
        for (; item != end; ++item) {
            // The push takes over the new item's reference, so the catch block drops just the
            // array and its items go with it. If build() throws, the nested call has already
            // dropped its own part.
            pdf_array_push_drop(ctx, array, build(ctx, doc, *item));
        }
    }
    fz_catch(ctx) {
        pdf_drop_obj(ctx, array);
        fz_rethrow(ctx);
    }
    return array;
}

pdf_obj* buildDictionary(fz_context* ctx, pdf_document* doc, const PdfDictionary& members) {
    pdf_obj* dict = pdf_new_dict(ctx, doc, static_cast<int>(members.size()));
    fz_try(ctx) {
        for (const auto& member : members) {
            // The key is passed as a C string, which is why checkAt refuses keys with a NUL byte.
            // The dictionary takes over the built value.
            pdf_dict_puts_drop(ctx, dict, member.first.constData(), build(ctx, doc, member.second));
        }
    }
    fz_catch(ctx) {
        pdf_drop_obj(ctx, dict);
        fz_rethrow(ctx);
    }
    return dict;
}

} // namespace

PdfValue read(fz_context* ctx, pdf_obj* obj, bool followTop) {
    return readAt(ctx, obj, 0, followTop);
}

// Walks the dictionary once and finds each of its keys in `keys` by binary search, so unsorted
// keys would be missed. Results line up with `keys`: with F, P, Rect, the value of /P lands in
// found[1].
std::vector<std::optional<PdfValue>> readMembers(fz_context* ctx, pdf_obj* dict, const std::vector<const char*>& keys) {
    std::vector<std::optional<PdfValue>> found(keys.size());
    // Found once: every access through a reference would look it up in the xref again.
    dict = pdf_resolve_indirect_chain(ctx, dict);
    auto before = [](const char* a, const char* b) { return std::strcmp(a, b) < 0; };
    const int n = pdf_dict_len(ctx, dict);
    for (int i = 0; i < n; ++i) {
        const char* key = pdf_to_name(ctx, pdf_dict_get_key(ctx, dict, i));
        const auto at = std::lower_bound(keys.begin(), keys.end(), key, before);
        if (at == keys.end() || std::strcmp(*at, key) != 0) {
            continue;
        }
        std::optional<PdfValue>& slot = found[std::size_t(at - keys.begin())];
        if (slot) {
            continue;  // the first of a repeated key, as pdf_dict_gets finds it
        }
        PdfValue v = read(ctx, pdf_dict_get_val(ctx, dict, i));
        if (!v.isNull()) {
            slot = std::move(v);
        }
    }
    return found;
}

// Looks at the xref entry without loading the object, so asking does not change the answer.
bool isParsed(fz_context* ctx, pdf_document* doc, int num) {
    const pdf_xref_entry* entry = entryOf(ctx, doc, num);
    return entry && entry->obj;
}

void forgetParsed(fz_context* ctx, pdf_document* doc, int num) {
    pdf_xref_entry* entry = entryOf(ctx, doc, num);
    // Only an object read from its own place in the file: one of an object stream came with its
    // neighbours, and one with stream data set in memory would lose it.
    if (entry && entry->obj && entry->type == 'n' && entry->ofs > 0 && !entry->stm_buf &&
        pdf_obj_refs(ctx, entry->obj) == 1) {
        // A reference count of 1 means the xref is the sole holder, so this frees the object. The
        // pointer must be cleared with it, or the next look-up would use freed memory instead of
        // parsing again.
        pdf_drop_obj(ctx, entry->obj);
        entry->obj = nullptr;
    }
}

std::optional<size_t> storedStreamLength(fz_context* ctx, pdf_document* doc, int num) {
    std::optional<size_t> length;
    fz_buffer* raw = nullptr;
    // Both are changed inside fz_try and read after a possible longjmp; without fz_var their
    // values could be stale there.
    fz_var(length);
    fz_var(raw);
    fz_try(ctx) {
        raw = pdf_load_raw_stream_number(ctx, doc, num);
        // Takes just the size; the buffer itself is dropped in fz_always whether or not the load
        // succeeded.
        length = fz_buffer_storage(ctx, raw, nullptr);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, raw);
    }
    fz_catch(ctx) {
        length.reset();
    }
    // Returned after the blocks, because a return from inside fz_try would leave MuPDF's exception
    // stack unbalanced.
    return length;
}

bool checkWritable(const PdfValue& value, int xrefLength, QString* reason) {
    return checkAt(value, xrefLength, 0, reason);
}

// Expects a value that checkWritable has accepted. Null and booleans are MuPDF constants that are
// not reference counted, so the caller may drop the result whatever its kind.
pdf_obj* build(fz_context* ctx, pdf_document* doc, const PdfValue& value) {
    switch (value.kind()) {
    case PdfValue::Kind::Null:
        return PDF_NULL;
    case PdfValue::Kind::Boolean:
        return *value.toBool() ? PDF_TRUE : PDF_FALSE;
    case PdfValue::Kind::Integer:
        return pdf_new_int(ctx, *value.toInteger());
    case PdfValue::Kind::Real:
        return pdf_new_real(ctx, static_cast<float>(*value.toNumber()));
    case PdfValue::Kind::Name:
        return pdf_new_name(ctx, PdfValueBytes::of(value)->constData());
    case PdfValue::Kind::String: {
        const QByteArray* bytes = PdfValueBytes::of(value);
        return pdf_new_string(ctx, bytes->constData(), static_cast<size_t>(bytes->size()));
    }
    case PdfValue::Kind::Array:
        return buildArray(ctx, doc, *value.toArray());
    case PdfValue::Kind::Dictionary:
        return buildDictionary(ctx, doc, *value.toDictionary());
    case PdfValue::Kind::Reference:
        return pdf_new_indirect(ctx, doc, *value.toReference(), value.referenceGeneration());
    }
    // Reached only by a kind outside the enumeration.
    return PDF_NULL;
}

bool writeKeys(fz_context* ctx, pdf_document* doc, pdf_obj* dict, const PdfKeyEdits& edits, QString* reason) {
    bool ok = true;
    auto fail = [&](const QString& why) {
        if (ok) {
            setReason(reason, why);
        }
        ok = false;
    };
    // Counted once, before the first value that needs it: the edits add no objects.
    std::optional<int> xrefLength;
    for (const PdfKeyEdits::Edit& edit : edits.edits()) {
        const char* key = edit.key.constData();
        // A key with a NUL byte would be cut short as a C string and change another entry.
        if (edit.key.isEmpty() || edit.key.contains('\0')) {
            fail(QStringLiteral("not a valid key"));
            continue;
        }
        // A name MuPDF knows by heart is a constant, compared by identity: no look-up by text.
        pdf_obj* known =
            edit.knownName > 0 ? reinterpret_cast<pdf_obj*>(static_cast<intptr_t>(edit.knownName)) : nullptr;
        QString why;
        if (!edit.value) {
            const bool removed = guarded(
                ctx,
                [&] {
                    if (known) {
                        pdf_dict_del(ctx, dict, known);
                    } else {
                        pdf_dict_dels(ctx, dict, key);
                    }
                },
                &why);
            if (!removed) {
                fail(why);
            }
            continue;
        }
        // Edits that only remove keys never need the length. If counting fails, it stays unset and
        // the next edit with a value tries again.
        if (!xrefLength) {
            int length = 0;
            if (!guarded(
                    ctx, [&] { length = pdf_xref_len(ctx, doc); }, &why)) {
                fail(why);
                continue;
            }
            xrefLength = length;
        }
        const PdfValue& value = *edit.value;
        // The check comes first and short-circuits, so build() does not run on a refused value and
        // the key keeps its old one.
        if (!checkWritable(value, *xrefLength, &why) ||
            !guarded(
                ctx,
                [&] {
                    if (known) {
                        pdf_dict_put_drop(ctx, dict, known, build(ctx, doc, value));
                    } else {
                        pdf_dict_puts_drop(ctx, dict, key, build(ctx, doc, value));
                    }
                },
                &why)) {
            fail(why);
        }
    }
    return ok;
}

} // namespace kestrin::pdfdetail::PdfObjects
