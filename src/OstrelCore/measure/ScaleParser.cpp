/*
 * Reads a typed drawing scale into a PageScale. parse() first evens out the quote marks, then
 * tries the "1:N" form, and otherwise splits the text at "=" and reads a paper and a world
 * quantity. Both quantities go through a Scanner, a cursor over code points whose methods move
 * forward as they recognise numbers, marks and units. The readers must consume the whole piece, so
 * stray text after a quantity makes the input unrecognized.
 */
#include "measure/ScaleParser.h"

#include "support/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <string>

namespace ostrel::ScaleParser {

namespace {

constexpr char32_t inchMark = U'"';
constexpr char32_t footMark = U'\'';

// Wider than ASCII digits: characters such as "½" count as numbers here. They are gathered into
// the run and then refused by convertDecimal, so they make the number fail instead of ending it
// early.
bool isNumberCharacter(char32_t c) {
    return QChar::isNumber(c);
}

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Locale-independent conversion of digits with an optional point. Only ASCII is
// understood; overflow gives infinity and underflow 0, as strtod does.
std::optional<double> convertDecimal(const QList<char32_t>& chars) {
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(chars.size()));
    // Tells overflow from underflow later, since from_chars reports both with the same error code.
    // A nonzero digit before the point means the number is at least 1, so it can only have been
    // too large.
    bool significantBeforePoint = false;
    bool seenPoint = false;
    for (char32_t c : chars) {
        if (c == U'.') {
            seenPoint = true;
        } else if (c < U'0' || c > U'9') {
            return std::nullopt;
        } else if (!seenPoint && c != U'0') {
            significantBeforePoint = true;
        }
        ascii.push_back(static_cast<char>(c));
    }
    double value = 0.0;
    const char* end = ascii.data() + ascii.size();
    const auto result = std::from_chars(ascii.data(), end, value);
    // A second point stops the conversion early: "1.2.3" leaves ".3" unread and is refused.
    if (result.ptr != end) {
        return std::nullopt;
    }
    if (result.ec == std::errc::result_out_of_range) {
        return significantBeforePoint ? INFINITY : 0.0;
    }
    // Reached with empty input too, where the pointer already equals the end and the error code
    // alone shows the failure.
    if (result.ec != std::errc{}) {
        return std::nullopt;
    }
    return value;
}

QList<char32_t> codePoints(const QString& text) {
    QList<char32_t> chars;
    chars.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        chars.append(c);
    }
    return chars;
}

// Cursor over one piece of text. It works on code points, so a character outside the 16-bit range
// is one step. The position stays between 0 and the size, and methods that fail may leave it moved
// unless they restore it, so callers give up after a failed parseNumber.
class Scanner {
public:
    explicit Scanner(const QString& part) : chars_(codePoints(part)) {}

    bool atEnd() const { return pos_ >= chars_.size(); }
    char32_t peek() const { return atEnd() ? 0 : chars_[pos_]; }

    bool consume(char32_t c) {
        // peek() returns 0 at the end, which a real NUL character would also give; the atEnd test
        // keeps the position from running past the list.
        if (peek() != c || atEnd()) {
            return false;
        }
        ++pos_;
        return true;
    }

    void skipSpaces() {
        while (!atEnd() && isSpace(chars_[pos_])) {
            ++pos_;
        }
    }

    // Digits, then optionally "." and more digits; "12." and ".5" read, "." does not.
    std::optional<double> readDecimal() {
        const qsizetype start = pos_;
        QList<char32_t> collected;
        while (!atEnd() && isNumberCharacter(chars_[pos_])) {
            collected.append(chars_[pos_++]);
        }
        const bool integerDigits = !collected.isEmpty();
        bool fractionDigits = false;
        if (peek() == U'.' && !atEnd()) {
            const qsizetype point = pos_;
            ++pos_;
            QList<char32_t> fraction;
            while (!atEnd() && isNumberCharacter(chars_[pos_])) {
                fraction.append(chars_[pos_++]);
            }
            fractionDigits = !fraction.isEmpty();
            if (integerDigits || fractionDigits) {
                collected.append(U'.');
                collected.append(fraction);
            } else {
                // A lone point is not a number, so it is put back for whoever reads next.
                pos_ = point;
            }
        }
        if (!integerDigits && !fractionDigits) {
            pos_ = start;
            return std::nullopt;
        }
        // On failure the cursor returns to the start of the number, as if nothing had been read.
        const std::optional<double> value = convertDecimal(collected);
        if (!value) {
            pos_ = start;
        }
        return value;
    }

    // A decimal, a fraction ("3 / 16") or a mixed number ("1 1/2").
    std::optional<double> parseNumber() {
        skipSpaces();
        const std::optional<double> first = readDecimal();
        if (!first) {
            return std::nullopt;
        }
        // Remembers the end of the first number, because what follows may turn out not to belong
        // to it.
        const qsizetype afterFirst = pos_;
        skipSpaces();
        if (consume(U'/')) {
            skipSpaces();
            const std::optional<double> denominator = readDecimal();
            // A slash commits to a fraction: a missing or zero denominator fails the whole number
            // instead of falling back to the numerator.
            if (!denominator || *denominator == 0.0) {
                return std::nullopt;
            }
            return *first / *denominator;
        }
        // A second number after the first can only be the numerator of a mixed number. "1 1/2"
        // gives 1 + 1 / 2 = 1.5. If the slash or a nonzero denominator is missing, the cursor goes
        // back to just after the first number, so "1 2" returns 1 and leaves " 2" for the caller
        // to reject.
        if (!atEnd() && isNumberCharacter(peek())) {
            const std::optional<double> numerator = readDecimal();
            if (numerator) {
                skipSpaces();
                if (consume(U'/')) {
                    skipSpaces();
                    const std::optional<double> denominator = readDecimal();
                    if (denominator && *denominator != 0.0) {
                        return *first + *numerator / *denominator;
                    }
                }
            }
        }
        pos_ = afterFirst;
        return first;
    }

    // An inch or foot mark, or a unit word followed only by spaces.
    std::optional<LinearUnit> parseUnit() {
        // Marks take one character and may have text after them, unlike the words below, which
        // must end the piece.
        if (consume(inchMark)) {
            return LinearUnit::inch;
        }
        if (consume(footMark)) {
            return LinearUnit::foot;
        }
        static const std::pair<QLatin1StringView, LinearUnit> words[] = {
            {QLatin1StringView("millimeters"), LinearUnit::millimeter},
            {QLatin1StringView("millimeter"), LinearUnit::millimeter},
            {QLatin1StringView("mm"), LinearUnit::millimeter},
            {QLatin1StringView("centimeters"), LinearUnit::centimeter},
            {QLatin1StringView("centimeter"), LinearUnit::centimeter},
            {QLatin1StringView("cm"), LinearUnit::centimeter},
            {QLatin1StringView("meters"), LinearUnit::meter},
            {QLatin1StringView("meter"), LinearUnit::meter},
            {QLatin1StringView("inches"), LinearUnit::inch},
            {QLatin1StringView("inch"), LinearUnit::inch},
            {QLatin1StringView("in"), LinearUnit::inch},
            {QLatin1StringView("feet"), LinearUnit::foot},
            {QLatin1StringView("foot"), LinearUnit::foot},
            {QLatin1StringView("ft"), LinearUnit::foot},
            {QLatin1StringView("m"), LinearUnit::meter},
        };
        // Lower-cased so that "MM" and "Ft" match. Only the comparison uses this copy; the cursor
        // is set to the end directly, so it does not depend on the copy's length.
        const QString rest = QString::fromUcs4(chars_.constData() + pos_, chars_.size() - pos_).toLower();
        for (const auto& [word, unit] : words) {
            if (!rest.startsWith(word)) {
                continue;
            }
            // A word that is just the beginning of a longer one is passed over here: "m" matches
            // the start of "mm", but the second letter is not a space. The result therefore does
            // not depend on the order of the table.
            bool onlySpaces = true;
            for (qsizetype i = word.size(); i < rest.size(); ++i) {
                onlySpaces = onlySpaces && isSpace(rest.at(i).unicode());
            }
            if (onlySpaces) {
                pos_ = chars_.size();
                return unit;
            }
        }
        return std::nullopt;
    }

private:
    QList<char32_t> chars_;
    qsizetype pos_ = 0;
};

struct Quantity {
    double value = 0.0;
    LinearUnit unit = LinearUnit::inch;
};

// Maps double primes, curly double quotes and the double acute accent to the plain inch mark, and
// primes and curly single quotes to the plain foot mark, so the scanner has one form of each to
// recognise. The label of a parsed equation shows these plain marks as well.
QString normalize(const QString& text) {
    QString result = text;
    for (const char16_t c : {u'\u2033', u'\u201C', u'\u201D', u'\u02DD'}) {
        result.replace(QChar(c), QLatin1Char('"'));
    }
    for (const char16_t c : {u'\u2032', u'\u2018', u'\u2019'}) {
        result.replace(QChar(c), QLatin1Char('\''));
    }
    return result;
}

QString tidy(const QString& text) {
    return text.simplified();
}

// The shortest fixed-notation text that reads back as value.
QString shortestText(double value) {
    // Starts at one decimal because parseRatio handles whole numbers itself. For 12.25 one decimal
    // does not read back to the same double, two do, and "12.25" is returned.
    for (int decimals = 1; decimals < 340; ++decimals) {
        const std::string text = formatFixedStd(value, decimals);
        double back = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        if (back == value) {
            return QString::fromStdString(text);
        }
    }
    return formatFixed(value, 17);
}

// "1:N", blanks ignored, N a plain positive decimal: N metres to one paper metre.
std::optional<PageScale> parseRatio(const QString& trimmed) {
    QString compact = trimmed;
    compact.remove(QLatin1Char(' '));
    const QList<char32_t> chars = codePoints(compact);
    // Three characters are the least that can hold "1:" and a digit. The size test comes first, as
    // the indexing after it relies on it.
    if (chars.size() < 3 || chars[0] != U'1' || chars[1] != U':') {
        return std::nullopt;
    }
    const QList<char32_t> rest = chars.mid(2);
    for (char32_t c : rest) {
        if (c != U'.' && !isNumberCharacter(c)) {
            return std::nullopt;
        }
    }
    // The loop lets any number of points through; convertDecimal refuses "1.2.3", a lone point and
    // non-ASCII digits.
    const std::optional<double> n = convertDecimal(rest);
    if (!n || !(*n > 0.0)) {
        return std::nullopt;
    }
    QString number;
    if (!std::isfinite(*n)) {
        // Too many digits for a double: keep them as typed.
        number = QString::fromUcs4(rest.constData(), rest.size());
    } else if (*n == std::floor(*n)) {
        // Whole numbers of any size keep all their digits, without a 64-bit conversion.
        number = formatFixed(*n, 0);
    } else {
        number = shortestText(*n);
    }
    PageScale scale;
    // One world metre covers 1/N metre of paper, and 0.0254 metre is one inch of 72 points. For
    // 1:100 that is 72 / (100 * 0.0254), about 28.35 points per metre, the same as "10 mm = 1 m"
    // gives through the equation path.
    scale.pointsPerUnit = 72.0 / (*n * 0.0254);
    scale.unit = LinearUnit::meter;
    scale.display = DisplayStyle(LengthDisplay::decimal, 2, 16);
    // Built from the number rather than the input, so "1 : 0100" is labelled "1:100".
    scale.label = QStringLiteral("1:") + number;
    scale.source = ScaleSource::custom;
    return scale;
}

// Split at the first "=" only; empty pieces are dropped, the others trimmed.
QStringList splitEquation(const QString& text) {
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    QStringList pieces = equals < 0 ? QStringList{text} : QStringList{text.left(equals), text.mid(equals + 1)};
    QStringList result;
    for (const QString& piece : pieces) {
        // Dropping an empty side leaves fewer than two pieces, which parse() then reports as
        // unrecognized.
        if (!piece.isEmpty()) {
            result.append(piece.trimmed());
        }
    }
    return result;
}

// Feet, an apostrophe, an optional "-" and optional inches: 1'-0", 1', 2'6.
std::optional<double> parseFeetInches(const QString& part) {
    Scanner scanner(part);
    const std::optional<double> feet = scanner.parseNumber();
    if (!feet) {
        return std::nullopt;
    }
    scanner.skipSpaces();
    if (!scanner.consume(footMark)) {
        return std::nullopt;
    }
    scanner.skipSpaces();
    if (scanner.consume(U'-')) {
        scanner.skipSpaces();
    }
    double inches = 0.0;
    // Inches may be missing altogether, as in 1', or be just a mark after the dash; both count as
    // 0.
    if (!scanner.atEnd() && scanner.peek() != inchMark) {
        const std::optional<double> read = scanner.parseNumber();
        if (!read) {
            return std::nullopt;
        }
        inches = *read;
    }
    scanner.skipSpaces();
    scanner.consume(inchMark);
    scanner.skipSpaces();
    if (!scanner.atEnd()) {
        return std::nullopt;
    }
    // The result is in feet: 1'-6" gives 1 + 6 / 12 = 1.5, and 2'6 gives 2.5.
    return *feet + inches / 12.0;
}

std::optional<Quantity> parseQuantity(const QString& part) {
    // Feet and inches are tried first, because the plain reading below would take 1'-6" as 1 foot
    // and then fail on the rest. The second attempt uses a new scanner and so starts again from
    // the beginning.
    if (part.contains(QLatin1Char('\''))) {
        if (const std::optional<double> feet = parseFeetInches(part)) {
            return Quantity{*feet, LinearUnit::foot};
        }
    }
    Scanner scanner(part);
    const std::optional<double> value = scanner.parseNumber();
    if (!value) {
        return std::nullopt;
    }
    scanner.skipSpaces();
    const std::optional<LinearUnit> unit = scanner.parseUnit();
    if (!unit) {
        return std::nullopt;
    }
    scanner.skipSpaces();
    if (!scanner.atEnd()) {
        return std::nullopt;
    }
    return Quantity{*value, *unit};
}

} // namespace

// Errors carry the text as given, while all reading works on the normalized, trimmed copy. The
// ratio must be tried before the split, as it has no "=" and would otherwise be refused for having
// one piece.
ScaleParseResult parse(const QString& text) {
    const QString trimmed = normalize(text).trimmed();
    if (trimmed.isEmpty()) {
        return ScaleParseError::empty();
    }
    if (std::optional<PageScale> ratio = parseRatio(trimmed)) {
        return *ratio;
    }
    const QStringList parts = splitEquation(trimmed);
    if (parts.size() != 2) {
        return ScaleParseError::unrecognized(text);
    }
    const std::optional<Quantity> paper = parseQuantity(parts[0]);
    const std::optional<Quantity> world = parseQuantity(parts[1]);
    // The optionals are tested before their values are read. Zero on either side is refused, as
    // the world value is the divisor below and the paper value must give a positive scale.
    if (!paper || !world || !(paper->value > 0.0) || !(world->value > 0.0)) {
        return ScaleParseError::unrecognized(text);
    }
    // Paper size in points: 1/4 inch is 0.25 * 72 = 18, so 1/4" = 1'-0" gives 18 points per foot.
    const double paperPoints = inchesPerUnit(paper->unit) * paper->value * PageScale::pointsPerInch;
    // A positive but extremely small paper value can still underflow to 0 in the product.
    if (!(paperPoints > 0.0)) {
        return ScaleParseError::unrecognized(text);
    }
    // An inch to ten feet or more is an engineering scale, read in decimal feet.
    const bool engineering = paper->value >= 0.999 && world->value >= 10.0;
    // With 1" = 10' the engineering test holds and lengths read as decimals; with 1" = 1'-0" the
    // world side is below 10 and lengths read in feet and inches. Other unit pairs are decimal
    // whatever the test says.
    const bool feetInches = paper->unit == LinearUnit::inch && world->unit == LinearUnit::foot && !engineering;
    PageScale scale;
    scale.pointsPerUnit = paperPoints / world->value;
    scale.unit = world->unit;
    scale.display = DisplayStyle(feetInches ? LengthDisplay::feetInches : LengthDisplay::decimal,
                                 world->unit == LinearUnit::millimeter ? 0 : 2, 16);
    scale.label = tidy(trimmed);
    scale.source = ScaleSource::custom;
    return scale;
}

} // namespace ostrel::ScaleParser
