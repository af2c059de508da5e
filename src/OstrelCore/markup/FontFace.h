#pragma once

#include <QString>

namespace ostrel::FontFace {

// The family of a face name: one bold/italic/oblique suffix removed, an empty
// rest read as "Helvetica" and "Times" as "Times-Roman".
QString baseFamily(const QString& fontName);

// The face of the family of fontName with the given weight and slant: the PDF
// base-14 names for Helvetica, Times and Courier, suffixes appended otherwise.
QString resolve(const QString& fontName, bool bold, bool italic);

} // namespace ostrel::FontFace
