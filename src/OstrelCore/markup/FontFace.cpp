/*
 * Splits a font face name into family and style, and builds the face name for a wanted weight and
 * slant. resolve first reduces its input through baseFamily, so a style already in the name is
 * dropped and the two flags alone decide: "Courier-Bold" with only italic set becomes
 * "Courier-Oblique".
 */
#include "markup/FontFace.h"

#include <array>

namespace ostrel::FontFace {

QString baseFamily(const QString& fontName) {
    // Combined and hyphenated suffixes first, so "-BoldOblique" goes as a whole.
    static const std::array<QString, 10> suffixes{
        QStringLiteral("-BoldOblique"), QStringLiteral("-BoldItalic"), QStringLiteral("-Bold"),
        QStringLiteral("-Oblique"),     QStringLiteral("-Italic"),     QStringLiteral("BoldOblique"),
        QStringLiteral("BoldItalic"),   QStringLiteral("Bold"),        QStringLiteral("Oblique"),
        QStringLiteral("Italic"),
    };
    const QString lowered = fontName.toLower();
    QString rest = fontName;
    for (const QString& suffix : suffixes) {
        // Matching uses the lowered copy but the cut is made on the original, so the family keeps
        // its own case: "ARIAL-bold" leaves "ARIAL". The loop stops after one suffix.
        if (lowered.endsWith(suffix.toLower())) {
            rest.chop(suffix.size());
            break;
        }
    }
    // Empty for an empty name, and for one that is nothing but a suffix, such as "Bold".
    if (rest.isEmpty()) {
        return QStringLiteral("Helvetica");
    }
    if (rest.toLower() == u"times") {
        return QStringLiteral("Times-Roman");
    }
    return rest;
}

QString resolve(const QString& fontName, bool bold, bool italic) {
    const QString family = baseFamily(fontName);
    const QString lowered = family.toLower();
    // The names are passed in the order plain, bold, italic, both.
    auto pick = [&](const char* plain, const char* b, const char* i, const char* bi) {
        return QString::fromLatin1(bold ? (italic ? bi : b) : (italic ? i : plain));
    };
    if (lowered == u"helvetica") {
        return pick("Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique");
    }
    // "Times-Bold" arrives here as "Times-Roman", because baseFamily cuts it to "Times" and then
    // renames that.
    if (lowered == u"times-roman" || lowered == u"times") {
        return pick("Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic");
    }
    if (lowered == u"courier") {
        return pick("Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique");
    }
    if (bold && italic) {
        return family + QStringLiteral("-BoldItalic");
    }
    if (bold) {
        return family + QStringLiteral("-Bold");
    }
    if (italic) {
        return family + QStringLiteral("-Italic");
    }
    return family;
}

} // namespace ostrel::FontFace
