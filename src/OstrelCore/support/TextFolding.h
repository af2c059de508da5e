#pragma once

#include <QString>

namespace ostrel {

// Text with its diacritics dropped: canonically decomposed, then every non-spacing
// mark removed, so "é", "e" + combining acute and "e" all give "e". Locale-free.
QString withoutDiacritics(const QString& text);

// Without diacritics and lower-cased: the form in which lists sort texts.
QString loweredWithoutDiacritics(const QString& text);

// The form in which searches compare texts: without diacritics and case-folded.
QString foldedForSearch(const QString& text);

} // namespace ostrel
