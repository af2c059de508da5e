#pragma once

#include "pdf/PdfKeyEdits.h"
#include "pdf/PdfValue.h"
#include "pdf/detail/PdfContext.h"

#include <optional>
#include <vector>

namespace kestrin::pdfdetail {

// Conversions between MuPDF objects and PdfValue. Callers hold the document mutex.
namespace PdfObjects {

// Reads a value. A reference at the top is followed unless it names a stream; inside arrays and
// dictionaries references to dictionaries and streams stay references, so reading /P or /Popup
// never copies the page tree; with followTop false the top follows that rule too. Unreadable
// objects read as null. Never throws: it uses only MuPDF accessors that report failures as
// null objects.
PdfValue read(fz_context* ctx, pdf_obj* obj, bool followTop = true);

// read() of the values of `keys` (bare names sorted as strcmp sorts them) in a dictionary, or
// what a reference leads to, in one pass over it: absent for a missing or null key, the first
// of a repeated one as pdf_dict_gets finds it.
std::vector<std::optional<PdfValue>> readMembers(fz_context* ctx, pdf_obj* dict, const std::vector<const char*>& keys);

// Whether the document holds object `num` parsed. Never throws.
bool isParsed(fz_context* ctx, pdf_document* doc, int num);
// Lets the parse of object `num` go when nothing but the document keeps it, so that an object
// only looked at (the appearance stream of every annotation an import reads) does not stay
// parsed for the document's life; a later use parses it again from the file. Only for an
// object that was not parsed before the look, and so cannot have been edited. Never throws.
void forgetParsed(fz_context* ctx, pdf_document* doc, int num);

// How many bytes stream `num` holds as stored (before its filters), read from the file whatever
// its /Length says; absent when the stream cannot be read. Never throws.
std::optional<size_t> storedStreamLength(fz_context* ctx, pdf_document* doc, int num);

// Checks what build() would refuse: reals that are not finite or beyond single precision,
// references outside the document, names with a NUL byte, nesting deeper than 64.
bool checkWritable(const PdfValue& value, int xrefLength, QString* reason);

// Builds a new object (owned by the caller). Throws MuPDF errors: call it inside guarded().
pdf_obj* build(fz_context* ctx, pdf_document* doc, const PdfValue& value);

// Writes the edits into a dictionary in order, each as on its own: an edit whose key or value
// cannot be written (see checkWritable) or that MuPDF refuses is left out and the rest are still
// written. False when any was left out; the reason is the first one's. Never throws.
bool writeKeys(fz_context* ctx, pdf_document* doc, pdf_obj* dict, const PdfKeyEdits& edits, QString* reason);

// Object number of an /Annots entry or any object; 0 for a direct object.
inline int objectNumber(fz_context* ctx, pdf_obj* obj) { return pdf_to_num(ctx, obj); }

} // namespace PdfObjects

} // namespace kestrin::pdfdetail
