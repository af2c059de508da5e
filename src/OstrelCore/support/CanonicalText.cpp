#include "support/CanonicalText.h"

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

bool canonicallyEqual(const QString& a, const QString& b) {
    if (a == b) {
        return true;
    }
    // ASCII is already in every normal form; only other texts can still match.
    if (isAscii(a) && isAscii(b)) {
        return false;
    }
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace ostrel
