/*
 * Checks the functions that strip diacritics and optionally lower or fold case. Each sample text
 * is compared with hand-written results and with reference(), a plain but slow version of the same
 * rule, so a mistake in either is likely to show. The lowered form is compared with reference()
 * alone.
 */
#include <gtest/gtest.h>

#include "support/TextFolding.h"

using namespace ostrel;

namespace {

// The slow definition: decompose the whole text, drop non-spacing marks, fold.
enum class Mode { keep, lower, fold };

// Decomposing first splits a letter from its marks, so U+01D5 becomes U plus two marks and leaves
// just U. Case is changed last, on the text without marks.
QString reference(const QString& text, Mode mode) {
    const QString nfd = text.normalized(QString::NormalizationForm_D);
    QString out;
    for (qsizetype i = 0; i < nfd.size(); ++i) {
        char32_t c = nfd.at(i).unicode();
        qsizetype n = 1;
        // Characters beyond the basic plane take two units and must be classified as one. A
        // surrogate without its partner is handled alone.
        if (nfd.at(i).isHighSurrogate() && i + 1 < nfd.size()) {
            c = QChar::surrogateToUcs4(nfd.at(i), nfd.at(i + 1));
            n = 2;
        }
        // Only non-spacing marks go; a spacing mark such as U+1D165 stays.
        if (QChar::category(c) != QChar::Mark_NonSpacing) {
            out += nfd.mid(i, n);
        }
        // The loop adds one itself, so this skips just the second unit of a pair.
        i += n - 1;
    }
    return mode == Mode::fold ? out.toCaseFolded() : mode == Mode::lower ? out.toLower() : out;
}

} // namespace

TEST(TextFolding, DropsDiacriticsAndFoldsCaseWithoutALocale) {
    struct Case {
        const char* text;
        const char* withoutDiacritics;
        const char* folded;
    };
    // The result stays decomposed: a Hangul syllable comes out as its separate letters and is not
    // put together again.
    const Case cases[] = {
        {"Plain ASCII 12.50 pt\n", "Plain ASCII 12.50 pt\n", "plain ascii 12.50 pt\n"},
        {"Cl\u00d6ud", "ClOud", "cloud"},
        {"E\u0301tage", "Etage", "etage"},                  // already decomposed
        {"\u01d5ber", "Uber", "uber"},                      // two levels of marks
        {"\u212b \u212a", "A K", "a k"},                    // Angstrom and Kelvin signs
        {"\u0130stanbul", "Istanbul", "istanbul"},          // no Turkish rules
        {"\u03a3\u0391\u03a3 \u00df \u00f8 \u0142", "\u03a3\u0391\u03a3 \u00df \u00f8 \u0142", "\u03c3\u03b1\u03c3 \u00df \u00f8 \u0142"}, // no decomposition
        {"\u00bd", "\u00bd", "\u00bd"},                     // compatibility mappings stay
        {"\ud55c\uae00", "\u1112\u1161\u11ab\u1100\u1173\u11af", "\u1112\u1161\u11ab\u1100\u1173\u11af"},
        {"\U0001D15E", "\U0001D157\U0001D165", "\U0001D157\U0001D165"}, // outside the basic plane; a spacing mark stays
        {"\u0301", "", ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(withoutDiacritics(text), QString::fromUtf8(c.withoutDiacritics));
        EXPECT_EQ(foldedForSearch(text), QString::fromUtf8(c.folded));
        EXPECT_EQ(withoutDiacritics(text), reference(text, Mode::keep));
        EXPECT_EQ(loweredWithoutDiacritics(text), reference(text, Mode::lower));
        EXPECT_EQ(foldedForSearch(text), reference(text, Mode::fold));
    }
}
