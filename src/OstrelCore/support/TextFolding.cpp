#include "support/TextFolding.h"

namespace ostrel {

namespace {

void appendCodePoint(QString& out, char32_t c) {
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

enum class Case { keep, lower, fold };

char32_t mapCase(char32_t c, Case mode) {
    switch (mode) {
    case Case::keep:
        return c;
    case Case::lower:
        return QChar::toLower(c);
    case Case::fold:
        return QChar::toCaseFolded(c);
    }
    return c;
}

// One code point, canonically decomposed all the way down, without its
// non-spacing marks and in the asked case. Decomposing character by
// character matches decomposing the whole text once the marks are gone: canonical
// reordering only moves marks, and those are dropped.
void appendFolded(QString& out, char32_t c, Case mode, int depth) {
    if (QChar::category(c) == QChar::Mark_NonSpacing) {
        return;
    }
    // Canonical mappings are a few levels deep at most; the bound only guards the recursion.
    if (depth < 8 && QChar::decompositionTag(c) == QChar::Canonical) {
        const QString parts = QChar::decomposition(c);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            char32_t part = parts.at(i).unicode();
            if (parts.at(i).isHighSurrogate() && i + 1 < parts.size() && parts.at(i + 1).isLowSurrogate()) {
                part = QChar::surrogateToUcs4(parts.at(i), parts.at(i + 1));
                ++i;
            }
            appendFolded(out, part, mode, depth + 1);
        }
        return;
    }
    const char32_t mapped = mapCase(c, mode);
    if (mapped != c && depth < 8) {
        appendFolded(out, mapped, mode, depth + 1);
        return;
    }
    appendCodePoint(out, c);
}

QString fold(const QString& text, Case mode) {
    // ASCII without capitals (or with case kept) comes back as it is, unshared copies spared.
    bool unchanged = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (mode != Case::keep && u >= u'A' && u <= u'Z')) {
            unchanged = false;
            break;
        }
    }
    if (unchanged) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // Most texts are ASCII: no decomposition, no marks, and case folding is lower-casing.
        if (u < 0x80) {
            out.append(QChar(mode != Case::keep && u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u));
            continue;
        }
        char32_t code = u;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
        }
        appendFolded(out, code, mode, 0);
    }
    return out;
}

} // namespace

QString withoutDiacritics(const QString& text) {
    return fold(text, Case::keep);
}

QString loweredWithoutDiacritics(const QString& text) {
    return fold(text, Case::lower);
}

QString foldedForSearch(const QString& text) {
    return fold(text, Case::fold);
}

} // namespace ostrel
