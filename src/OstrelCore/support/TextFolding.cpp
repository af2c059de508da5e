#include "support/TextFolding.h"

namespace ostrel {

namespace {

bool isAscii(const QString& s) {
    for (const QChar c : s) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

QString withoutDiacritics(const QString& text) {
    // ASCII has nothing to decompose; most texts take this path.
    if (isAscii(text)) {
        return text;
    }
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        // Marks outside the basic plane arrive as surrogate pairs: judge the code point.
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            if (QChar::category(code) != QChar::Mark_NonSpacing) {
                result.append(c);
                result.append(decomposed.at(i + 1));
            }
            ++i;
            continue;
        }
        if (c.category() != QChar::Mark_NonSpacing) {
            result.append(c);
        }
    }
    return result;
}

QString foldedForSearch(const QString& text) {
    return withoutDiacritics(text).toCaseFolded();
}

} // namespace ostrel
