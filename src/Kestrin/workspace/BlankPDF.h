#pragma once

#include "pdf/PdfDocument.h"

#include <optional>

namespace kestrin {

// The document behind File ▸ New.
namespace BlankPDF {

// One US Letter page (612 × 792 points, portrait) with nothing drawn and no annotations.
// Absent when it cannot be made; the caller reports "Could not create a PDF".
std::optional<PdfDocument> makeLetter();

} // namespace BlankPDF

} // namespace kestrin
