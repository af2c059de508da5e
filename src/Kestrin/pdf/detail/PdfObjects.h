#pragma once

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

// Checks what build() would refuse: reals that are not finite or beyond single precision,
// references outside the document, names with a NUL byte, nesting deeper than 64.
bool checkWritable(const PdfValue& value, int xrefLength, QString* reason);

// Builds a new object (owned by the caller). Throws MuPDF errors: call it inside guarded().
pdf_obj* build(fz_context* ctx, pdf_document* doc, const PdfValue& value);

// Object number of an /Annots entry or any object; 0 for a direct object.
inline int objectNumber(fz_context* ctx, pdf_obj* obj) { return pdf_to_num(ctx, obj); }

} // namespace PdfObjects

} // namespace kestrin::pdfdetail
