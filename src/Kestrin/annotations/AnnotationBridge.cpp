/*
 * Translates between the keys of a PDF annotation and the AnnotationSpec record, in both
 * directions. Reading fetches the values of readKeys() in one call, wraps them in a KeySnapshot
 * and fills a record, with defaults for keys that are absent or malformed. Writing a record
 * gathers its changes in a PdfKeyEdits, which apply() hands to the annotation in one edit. The
 * order of readKeys() ties reading together, because a value is found by its position there.
 * Further functions change a single aspect, such as the border or the colour, without a record.
 */
#include "annotations/AnnotationBridge.h"

#include "annotations/AnnotationFlags.h"
#include "annotations/ContentsMarkers.h"
#include "annotations/PDFDateCodec.h"
#include "support/NumberFormat.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace kestrin::AnnotationBridge {

using ostrel::AnnotationSpec;
using ostrel::Rect2;
using ostrel::RGBA;
using ostrel::Vec2;

namespace {

// The keys are spelled with their slash; readKeys() and KeySnapshot strip it before they compare
// names.
constexpr char kRect[] = "/Rect";
constexpr char kFlags[] = "/F";
constexpr char kColor[] = "/C";
constexpr char kInteriorColor[] = "/IC";
constexpr char kBorderStyle[] = "/BS";
constexpr char kBorder[] = "/Border";
constexpr char kAuthor[] = "/T";
constexpr char kContents[] = "/Contents";
constexpr char kModificationDate[] = "/M";
constexpr char kLine[] = "/L";
constexpr char kLineEndings[] = "/LE";
constexpr char kQuadPoints[] = "/QuadPoints";
constexpr char kInkList[] = "/InkList";
constexpr char kDefaultAppearance[] = "/DA";
constexpr char kAlignment[] = "/Q";

// Only slashes at the two ends go: "/Ink/" gives "Ink", "A/B" stays whole, and a text of nothing
// but slashes becomes empty.
QString trimmedSlashes(QString text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == QLatin1Char('/')) {
        ++start;
    }
    while (end > start && text[end - 1] == QLatin1Char('/')) {
        --end;
    }
    return text.mid(start, end - start);
}

// A string as a text string, or a name as UTF-8 (names stand for texts in /IT, /S and the like).
std::optional<QString> stringValue(const PdfValue* v) {
    if (!v) {
        return std::nullopt;
    }
    if (std::optional<QString> text = v->toText()) {
        return text;
    }
    if (std::optional<QByteArray> bytes = v->toName()) {
        return QString::fromUtf8(*bytes);
    }
    return std::nullopt;
}

std::optional<double> doubleValue(const PdfValue* v) { return v ? v->toNumber() : std::nullopt; }

// Only values that fit an int: flags beyond it are not flags we could keep.
std::optional<int> intValue(const PdfValue* v) {
    const std::optional<qint64> i = v ? v->toInteger() : std::nullopt;
    if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*i);
}

// The pointer reaches into the optional. A temporary passed here lives until the end of the full
// expression, so the result can be used inside that same call but must not be stored.
const PdfValue* ptr(const std::optional<PdfValue>& v) { return v ? &*v : nullptr; }

// Numbers taken in (x, y) pairs from the start; a trailing odd number is ignored.
QList<Vec2> pairPoints(const std::vector<double>& numbers) {
    QList<Vec2> result;
    // Written as i + 1 < size() because size() - 1 would wrap around for an empty list.
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
        result.append(Vec2{numbers[i], numbers[i + 1]});
    }
    return result;
}

// A list of numbers only, else nothing.
QList<Vec2> points(const PdfValue* v) {
    // Unlike in inkStrokes, one item that is not a number empties the whole result, since
    // toNumbers then gives nothing.
    const std::optional<std::vector<double>> numbers = v ? v->toNumbers() : std::nullopt;
    if (!numbers || numbers->size() < 2) {
        return {};
    }
    return pairPoints(*numbers);
}

// Of a PdfAnnotation or a KeySnapshot.
template <typename Keys>
QList<QList<Vec2>> inkStrokes(const Keys& annotation) {
    const std::optional<PdfValue> list = annotation.value(kInkList);
    const PdfArray* items = list ? list->toArray() : nullptr;
    if (!items) {
        return {};
    }
    QList<QList<Vec2>> strokes;
    for (const PdfValue& item : *items) {
        const PdfArray* values = item.toArray();
        if (!values) {
            continue;
        }
        // Items that are not numbers are skipped; the numbers still pair up.
        std::vector<double> numbers;
        for (const PdfValue& value : *values) {
            if (std::optional<double> n = value.toNumber()) {
                numbers.push_back(*n);
            }
        }
        QList<Vec2> stroke = pairPoints(numbers);
        // A stroke needs two points to be a line: an item with three numbers pairs into a single
        // point and is dropped. addRecord applies the same limit when it writes.
        if (stroke.size() >= 2) {
            strokes.append(stroke);
        }
    }
    return strokes;
}

struct BorderEffect {
    bool cloudy = false;
    double intensity = 0;
};

// Without a value there is no effect; a value that is not a dictionary counts as cloudy with
// intensity 2. In a dictionary a missing style also means cloudy, and a missing intensity is 2.
// The intensity is returned as read, even out of range; borderEffectValue limits it on writing.
BorderEffect readBorderEffect(const PdfValue* v) {
    if (!v) {
        return {false, 0};
    }
    if (!v->toDictionary()) {
        return {true, 2};
    }
    // Some writers spell these keys with their slash: "/S" and "/I".
    const auto slashed = [&](const char* key) -> const PdfValue* {
        // Dereferenced without a check because the return above has left only dictionaries.
        const PdfDictionary& members = *v->toDictionary();
        const auto it = members.find(QByteArray("/") + key);
        return it == members.end() ? nullptr : &it->second;
    };
    const PdfValue* styleValue = v->member("S");
    const std::optional<QString> style = stringValue(styleValue ? styleValue : slashed("S"));
    const std::optional<double> plainIntensity = doubleValue(v->member("I"));
    // The two fallbacks differ: the slashed "/I" is used when "I" is missing or not a number,
    // while the slashed "/S" is used only when "S" is missing altogether.
    const double intensity = plainIntensity ? *plainIntensity : doubleValue(slashed("I")).value_or(2);
    return {!style || trimmedSlashes(*style) == QLatin1String("C"), intensity};
}

// The line-ending styles annotations can show; any other name is none.
QString lineStyle(const QString& named) {
    static const QStringList known = {QStringLiteral("None"),   QStringLiteral("Square"),
                                      QStringLiteral("Circle"), QStringLiteral("Diamond"),
                                      QStringLiteral("OpenArrow"), QStringLiteral("ClosedArrow")};
    // The comparison is case sensitive. "/ClosedArrow" gives "ClosedArrow", while a style outside
    // the list is read as "None" and is also written back as "None".
    const QString bare = trimmedSlashes(named);
    return known.contains(bare) ? bare : QStringLiteral("None");
}

// NaN is handled first because std::clamp would hand it back: its comparisons with both limits are
// false.
double component(double c) { return std::isnan(c) ? 0.0 : std::clamp(c, 0.0, 1.0); }

// Alpha has no place in the three numbers, so a colour read back from them is opaque.
PdfValue colorValue(const RGBA& c) { return PdfValue::numbers({component(c.r), component(c.g), component(c.b)}); }

// Gray, RGB or CMYK components as opaque sRGB; absent for any other form.
std::optional<RGBA> colorFrom(const std::vector<double>& n) {
    switch (n.size()) {
    case 1:
        return RGBA{component(n[0]), component(n[0]), component(n[0]), 1};
    case 3:
        return RGBA{component(n[0]), component(n[1]), component(n[2]), 1};
    case 4: {
        // The last component is black, which darkens the other three: (0, 1, 1, 0.5) gives k = 0.5
        // and so red 0.5, green 0, blue 0.
        const double k = 1 - component(n[3]);
        return RGBA{(1 - component(n[0])) * k, (1 - component(n[1])) * k, (1 - component(n[2])) * k, 1};
    }
    default:
        return std::nullopt;
    }
}

// Absent without the key or for an empty array (no colour); black when it cannot be converted.
// Of a PdfAnnotation or a KeySnapshot.
template <typename Keys>
std::optional<RGBA> colorOf(const Keys& annotation, const char* key) {
    const std::optional<PdfValue> v = annotation.value(key);
    if (!v) {
        return std::nullopt;
    }
    const std::optional<std::vector<double>> numbers = v->toNumbers();
    if (numbers && numbers->empty()) {
        return std::nullopt;
    }
    // Two numbers, or a mixed list, end up black here, so a colour that was given but cannot be
    // read is not mistaken for no colour.
    return (numbers ? colorFrom(*numbers) : std::nullopt).value_or(RGBA::black);
}

// Of a PdfAnnotation or a KeySnapshot.
template <typename Keys>
std::optional<double> borderWidth(const Keys& annotation) {
    // A /BS dictionary wins over /Border, and without a usable "W" its width is 1. A /BS of
    // another kind is passed over and /Border is tried. Nothing is returned when neither holds a
    // width, and read() then takes 1.
    if (const std::optional<PdfValue> bs = annotation.value(kBorderStyle); bs && bs->toDictionary()) {
        return doubleValue(bs->member("W")).value_or(1);
    }
    if (const std::optional<PdfValue> border = annotation.value(kBorder)) {
        const std::optional<std::vector<double>> n = border->toNumbers();
        if (!n) {
            // The optional dash array makes /Border a mixed list.
            const PdfArray* items = border->toArray();
            if (items && items->size() >= 3) {
                // The width is the third item, after the two corner radii: [0 0 2 [3 3]] gives 2.
                return (*items)[2].toNumber();
            }
            return std::nullopt;
        }
        if (n->size() >= 3) {
            return (*n)[2];
        }
    }
    return std::nullopt;
}

// Of a PdfAnnotation or a KeySnapshot.
template <typename Keys>
Rect2 rectOf(const Keys& annotation) {
    const std::optional<PdfValue> v = annotation.value(kRect);
    const std::optional<std::vector<double>> n = v ? v->toNumbers() : std::nullopt;
    if (!n || n->size() != 4) {
        return Rect2::zero;
    }
    // The corners may come in any order, so the smaller coordinates become the origin and the size
    // is never negative: [200 50 100 80] gives x 100, y 50, width 100, height 30.
    const double x0 = std::min((*n)[0], (*n)[2]);
    const double y0 = std::min((*n)[1], (*n)[3]);
    return {x0, y0, std::max((*n)[0], (*n)[2]) - x0, std::max((*n)[1], (*n)[3]) - y0};
}

// A PDF date with its time-zone offset applied: "D:YYYYMMDDHHmmSS" with any trailing
// components missing, then "Z", "+HH'mm'" or "-HH'mm'" (apostrophes optional).
std::optional<QDateTime> pdfDate(const QString& raw) {
    QString text = raw.trimmed();
    if (text.startsWith(QLatin1String("D:"))) {
        text = text.mid(2);
    }
    qsizetype digits = 0;
    while (digits < text.size() && digits < 14 && text[digits] >= QLatin1Char('0') &&
           text[digits] <= QLatin1Char('9')) {
        ++digits;
    }
    // Four digits are the least that make a year; every later component can be missing.
    if (digits < 4) {
        return std::nullopt;
    }
    auto number = [&](qsizetype pos, qsizetype count, int fallback) {
        // A component counts only when all its digits are there. "D:202403" has six digits, so the
        // year is 2024, the month 3, and day and time fall back to the 1st at 00:00.
        return pos + count <= digits ? text.mid(pos, count).toInt() : fallback;
    };
    const QDate date(number(0, 4, 0), number(4, 2, 1), number(6, 2, 1));
    const QTime time(number(8, 2, 0), number(10, 2, 0), number(12, 2, 0));
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    QDateTime result(date, time, Qt::UTC);
    // Skip a digit left over from an odd run.
    qsizetype pos = digits;
    while (pos < text.size() && text[pos].isDigit()) {
        ++pos;
    }
    if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        const int sign = text[pos] == QLatin1Char('+') ? 1 : -1;
        QString rest = text.mid(pos + 1);
        rest.remove(QLatin1Char('\''));
        bool hoursOk = false;
        bool minutesOk = true;
        const int hours = rest.left(2).toInt(&hoursOk);
        const int minutes = rest.size() >= 4 ? rest.mid(2, 2).toInt(&minutesOk) : 0;
        if (hoursOk && minutesOk && rest.left(2).size() == 2 && hours <= 23 && minutes <= 59) {
            // The offset says how far local time is ahead of UTC, so it is subtracted: 12:00 with
            // "+02'00'" becomes 10:00 UTC. An offset that does not parse or is out of range is
            // ignored, and the time is then taken as UTC.
            result = result.addSecs(-sign * (hours * 3600 + minutes * 60));
        }
    }
    return result;
}

// The font and colour parts of a /DA text.
struct DefaultAppearance {
    // Name and size belong together: one Tf operator sets both when parsing, and
    // defaultAppearanceText writes a Tf only when it has both. The colour is independent of them.
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    std::optional<RGBA> color;
};

// Form-field abbreviations of the standard fonts, as viewers resolve them.
QString standardFontName(const QString& name) {
    // Some keys differ by case alone, as HeBo is bold and HeBO is bold oblique, so the lookup has
    // to stay case sensitive. A name that is not listed is returned unchanged.
    static const QHash<QString, QString> names = {
        {QStringLiteral("Helv"), QStringLiteral("Helvetica")},
        {QStringLiteral("HeBo"), QStringLiteral("Helvetica-Bold")},
        {QStringLiteral("HeOb"), QStringLiteral("Helvetica-Oblique")},
        {QStringLiteral("HeBO"), QStringLiteral("Helvetica-BoldOblique")},
        {QStringLiteral("TiRo"), QStringLiteral("Times-Roman")},
        {QStringLiteral("TiBo"), QStringLiteral("Times-Bold")},
        {QStringLiteral("TiIt"), QStringLiteral("Times-Italic")},
        {QStringLiteral("TiBI"), QStringLiteral("Times-BoldItalic")},
        {QStringLiteral("Cour"), QStringLiteral("Courier")},
        {QStringLiteral("CoBo"), QStringLiteral("Courier-Bold")},
        {QStringLiteral("CoOb"), QStringLiteral("Courier-Oblique")},
        {QStringLiteral("CoBO"), QStringLiteral("Courier-BoldOblique")},
        {QStringLiteral("Symb"), QStringLiteral("Symbol")},
        {QStringLiteral("ZaDb"), QStringLiteral("ZapfDingbats")},
    };
    return names.value(name, name);
}

bool isDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }

// Gives -1 for any other character; callers have to test for it before they combine two digits
// into a byte.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads the text as operands followed by an operator. Numbers and names are stacked until an
// operator uses them, and a later font or colour replaces an earlier one. "/Helv 12 Tf 1 0 0 rg"
// stacks a name and 12, which Tf turns into Helvetica at 12, and then three numbers, which rg
// turns into red.
DefaultAppearance parseDefaultAppearance(const QByteArray& da) {
    DefaultAppearance result;
    struct Operand {
        std::optional<double> number;
        std::optional<QString> name;
    };
    std::vector<Operand> stack;
    qsizetype i = 0;
    const qsizetype n = da.size();
    while (i < n) {
        const char c = da[i];
        if (isWhite(c)) {
            ++i;
        } else if (c == '/') {
            QByteArray bytes;
            for (++i; i < n && !isWhite(da[i]) && !isDelimiter(da[i]); ++i) {
                // A # with two hex digits stands for one byte, so "/My#20Font" gives "My Font".
                // Without two such digits inside the text the # is kept as it is. The bytes are
                // decoded as UTF-8 only once the name is complete, since one character may span
                // several escapes.
                if (da[i] == '#' && i + 2 < n && hexDigit(da[i + 1]) >= 0 && hexDigit(da[i + 2]) >= 0) {
                    bytes.append(char(hexDigit(da[i + 1]) * 16 + hexDigit(da[i + 2])));
                    i += 2;
                } else {
                    bytes.append(da[i]);
                }
            }
            stack.push_back({std::nullopt, QString::fromUtf8(bytes)});
        } else if (isDelimiter(c)) {
            // Strings, arrays and dictionaries are no operands of Tf or the colour operators.
            stack.clear();
            ++i;
        } else {
            const qsizetype start = i;
            while (i < n && !isWhite(da[i]) && !isDelimiter(da[i])) {
                ++i;
            }
            const QByteArray token = da.mid(start, i - start);
            bool isNumber = false;
            const double value = token.toDouble(&isNumber);
            // A token such as "nan" must not become an operand. It is handled as an unknown
            // operator instead, which clears the stack.
            if (isNumber && std::isfinite(value)) {
                stack.push_back({value, std::nullopt});
                continue;
            }
            // Takes the topmost operands in their written order and ignores extra ones below them.
            // The list is empty when there are too few or when one of them is a name; count is at
            // least 1, so empty always means failure.
            auto numbers = [&](std::size_t count) {
                std::vector<double> values;
                if (stack.size() < count) {
                    return values;
                }
                for (std::size_t k = stack.size() - count; k < stack.size(); ++k) {
                    if (!stack[k].number) {
                        return std::vector<double>();
                    }
                    values.push_back(*stack[k].number);
                }
                return values;
            };
            // A Tf without a name and a number before it changes nothing, so an earlier font
            // stays.
            if (token == "Tf" && stack.size() >= 2 && stack[stack.size() - 2].name && stack.back().number) {
                result.fontName = standardFontName(*stack[stack.size() - 2].name);
                result.fontSize = stack.back().number;
            } else if (token == "g" || token == "rg" || token == "k") {
                const std::size_t count = token == "g" ? 1 : token == "rg" ? 3 : 4;
                const std::vector<double> values = numbers(count);
                // A colour operator with unusable operands gives black; it does not keep the
                // earlier colour.
                result.color = values.empty() ? RGBA::black : colorFrom(values).value_or(RGBA::black);
            }
            // Every operator, known or not, ends its operand list, so leftovers cannot be taken
            // for operands of the next one.
            stack.clear();
        }
    }
    return result;
}

// Up to four decimals, without trailing zeros.
QByteArray numberText(double value) {
    // With four decimals 12.5 is "12.5000" and becomes "12.5", and 3 goes from "3.0000" over "3."
    // to "3". Trimming zeros relies on the decimal point being there, as it would otherwise turn
    // 100 into 1. A tiny negative number ends as "-0" and is written as "0".
    QByteArray text = ostrel::formatFixed(value, 4).toLatin1();
    while (text.endsWith('0')) {
        text.chop(1);
    }
    if (text.endsWith('.')) {
        text.chop(1);
    }
    return text == "-0" ? QByteArray("0") : text;
}

QByteArray nameToken(const QString& name) {
    QByteArray token = "/";
    for (char c : name.toUtf8()) {
        // Where char is signed, the bytes of a non-ASCII character are negative, and byte >> 4
        // would then index before the start of hex.
        const auto byte = static_cast<unsigned char>(c);
        // Escapes what would end the name or be read as an escape itself, so
        // parseDefaultAppearance gets the same name back: "My Font" becomes "/My#20Font".
        if (byte < 0x21 || byte > 0x7E || c == '#' || isDelimiter(c)) {
            static const char hex[] = "0123456789ABCDEF";
            token += '#';
            token += hex[byte >> 4];
            token += hex[byte & 0x0F];
        } else {
            token += c;
        }
    }
    return token;
}

// A part that is absent is left out, so the text can be empty. The colour is written with rg even
// if it was read from a gray or CMYK operator, because it is held as RGB by then.
QByteArray defaultAppearanceText(const DefaultAppearance& da) {
    QList<QByteArray> parts;
    if (da.fontName && da.fontSize && std::isfinite(*da.fontSize)) {
        parts.append(nameToken(*da.fontName) + ' ' + numberText(*da.fontSize) + " Tf");
    }
    if (da.color) {
        parts.append(numberText(component(da.color->r)) + ' ' + numberText(component(da.color->g)) + ' ' +
                     numberText(component(da.color->b)) + " rg");
    }
    return parts.join(' ');
}

// Of a PdfAnnotation or a KeySnapshot.
template <typename Keys>
DefaultAppearance defaultAppearanceOf(const Keys& annotation) {
    const std::optional<PdfValue> v = annotation.value(kDefaultAppearance);
    const std::optional<QByteArray> bytes = v ? v->toBytes() : std::nullopt;
    return bytes ? parseDefaultAppearance(*bytes) : DefaultAppearance{};
}

PdfValue borderEffectValue(double intensity) {
    // Zero counts as not set and becomes 2. Other values are limited to 0 to 2, so 5 is written as
    // 2, and NaN is written as 0.
    double i = intensity == 0 ? 2 : intensity;
    i = std::isnan(i) ? 0 : std::clamp(i, 0.0, 2.0);
    return PdfValue::dictionary({{"S", PdfValue::name("C")}, {"I", PdfValue::real(i)}});
}

} // namespace

QStringList legacyPayloadMarkers() { return ostrel::ContentsMarkers::all(); }

void setBounds(const Rect2& r, PdfKeyEdits& e) {
    // The PDF rectangle holds two corners, not an origin and a size, so the far corner is computed
    // here; rectOf does the reverse.
    e.set(kRect, PdfValue::numbers({r.x, r.y, r.x + r.width, r.y + r.height}));
}

void setColor(const RGBA& color, PdfKeyEdits& e) {
    e.set(kColor, colorValue(color));
}

// No colour removes the key, which is how a fill is taken away.
void setInteriorColor(const std::optional<RGBA>& color, PdfKeyEdits& e) {
    if (color) {
        e.set(kInteriorColor, colorValue(*color));
    } else {
        e.remove(kInteriorColor);
    }
}

void setContents(const QString& visible, const QString& payloadJSON, PdfKeyEdits& e) {
    e.set(kContents, PdfValue::text(ostrel::ContentsMarkers::join(visible, payloadJSON)));
}

// Changes only the width and copies the rest of the entry, so a dash pattern survives, unlike with
// applyBorder, which builds a new /BS. An annotation with neither a /BS dictionary nor a /Border
// of three items is left as it is.
void setBorderWidth(double lineWidth, PdfAnnotation& a) {
    if (const std::optional<PdfValue> bs = a.value(kBorderStyle); bs && bs->toDictionary()) {
        PdfDictionary border = *bs->toDictionary();
        border["W"] = PdfValue::real(lineWidth);
        a.setValue(kBorderStyle, PdfValue::dictionary(std::move(border)));
    } else if (const std::optional<PdfValue> old = a.value(kBorder); old && old->toArray() && old->toArray()->size() >= 3) {
        PdfArray border = *old->toArray();
        border[2] = PdfValue::real(lineWidth);
        a.setValue(kBorder, PdfValue::array(std::move(border)));
    }
}

void setAlignment(ostrel::MarkupTextAlignment alignment, PdfKeyEdits& e) {
    // The PDF codes for text alignment are 0 for left, 1 for centred and 2 for right.
    int q = 0;
    switch (alignment) {
    case ostrel::MarkupTextAlignment::left:
        q = 0;
        break;
    case ostrel::MarkupTextAlignment::center:
        q = 1;
        break;
    case ostrel::MarkupTextAlignment::right:
        q = 2;
        break;
    }
    e.set(kAlignment, PdfValue::integer(q));
}

namespace {

// What apply() writes into an annotation whose /DA reads as `da`.
void addRecord(const AnnotationSpec& spec, DefaultAppearance da, PdfKeyEdits& e) {
    e.reserve(e.size() + 16);
    setBounds(spec.rect, e);
    // A fully transparent stroke adds no /C edit, since the key cannot hold alpha and the colour
    // would come back opaque.
    if (spec.stroke && spec.stroke->a > 0) {
        setColor(*spec.stroke, e);
    }
    // A record without a fill adds no edit for /IC; it does not ask for the key to be removed.
    if (spec.fill) {
        setInteriorColor(spec.fill, e);
    }
    // The pattern is fixed to solid and /BS is replaced as a whole, so a dashed or dotted border
    // has to be applied after the record.
    applyBorder(spec.lineWidth, ostrel::MarkupStrokePattern::solid, e);
    applyBorderEffect(spec.cloudy, spec.cloudIntensity, e);
    e.set(kAuthor, PdfValue::text(spec.author));
    setContents(spec.contents, spec.payloadJSON, e);
    // A date that cannot be decoded is replaced by the current time, so /M is written in every
    // case.
    const QDateTime modified =
        ostrel::PDFDateCodec::date(spec.modificationDatePDF).value_or(QDateTime::currentDateTimeUtc());
    e.set(kModificationDate, PdfValue::text(ostrel::PDFDateCodec::string(modified)));
    // All bits: display and print follow the hidden and print bits, and the lock is kept.
    e.set(kFlags, PdfValue::integer(spec.flags));
    if (!spec.name.isEmpty()) {
        e.set(name, PdfValue::text(spec.name));
    }
    // Both ends are needed. Without them neither /L nor /LE is written, so endings alone in a
    // record have no effect.
    if (spec.lineStart && spec.lineEnd) {
        e.set(kLine,
              PdfValue::numbers({spec.lineStart->x, spec.lineStart->y, spec.lineEnd->x, spec.lineEnd->y}));
        e.set(kLineEndings, PdfValue::array({PdfValue::name(lineStyle(spec.startEnding).toUtf8()),
                                             PdfValue::name(lineStyle(spec.endEnding).toUtf8())}));
    }
    if (!spec.quadPoints.isEmpty()) {
        std::vector<double> numbers;
        for (const Vec2& p : spec.quadPoints) {
            numbers.push_back(p.x);
            numbers.push_back(p.y);
        }
        e.set(kQuadPoints, PdfValue::numbers(numbers));
    }
    // For an Ink record the key is set even when no stroke is left, which replaces an older list
    // with an empty one.
    if (spec.subtype == QLatin1String("Ink")) {
        PdfArray strokes;
        for (const QList<Vec2>& stroke : spec.inkList) {
            if (stroke.size() < 2) {
                continue;
            }
            std::vector<double> numbers;
            for (const Vec2& p : stroke) {
                numbers.push_back(p.x);
                numbers.push_back(p.y);
            }
            strokes.push_back(PdfValue::numbers(numbers));
        }
        e.set(kInkList, PdfValue::array(std::move(strokes)));
    }
    // A font counts only with both name and size, and setting one also resets the alignment to
    // left, so another alignment has to be set afterwards. What the record lacks stays as in da:
    // if that came from "/Helv 12 Tf 1 0 0 rg" and the record has only a blue font colour, the
    // result is "/Helvetica 12 Tf 0 0 1 rg".
    const bool setsFont = spec.fontName && spec.fontSize;
    if (setsFont || spec.fontColor) {
        if (setsFont) {
            da.fontName = spec.fontName;
            da.fontSize = spec.fontSize;
            setAlignment(ostrel::MarkupTextAlignment::left, e);
        }
        if (spec.fontColor) {
            da.color = spec.fontColor;
        }
        e.set(kDefaultAppearance, PdfValue::string(defaultAppearanceText(da)));
    }
}

} // namespace

void apply(const AnnotationSpec& spec, PdfAnnotation& a) {
    // The font and its colour are merged into the /DA there is.
    const bool readsAppearance = (spec.fontName && spec.fontSize) || spec.fontColor;
    PdfKeyEdits edits;
    // The old /DA is parsed only if addRecord will rewrite it. The condition has to match the one
    // there; if it were narrower, parts of the old appearance would be lost.
    addRecord(spec, readsAppearance ? defaultAppearanceOf(a) : DefaultAppearance{}, edits);
    a.edit(edits);
}

// There is no annotation to merge with here, so a record with only a font colour produces a /DA
// without a font.
void apply(const AnnotationSpec& spec, PdfKeyEdits& edits) {
    addRecord(spec, DefaultAppearance{}, edits);
}

namespace {

// The values of the keys read() looks at (readKeys()), looked up as PdfAnnotation::value looks
// them up. Every key read() asks for is listed.
class KeySnapshot {
public:
    explicit KeySnapshot(const std::vector<std::optional<PdfValue>>& values) : m_values(values) {}

    std::optional<PdfValue> value(const char* key) const {
        // Accepts a key with or without its slash, as the names in readKeys() have none.
        const char* bare = key[0] == '/' ? key + 1 : key;
        const std::vector<const char*>& all = readKeys();
        const auto at = std::lower_bound(all.begin(), all.end(), bare, before);
        if (at == all.end() || std::strcmp(*at, bare) != 0) {
            // A key missing from readKeys() reads as absent without any error, so a key newly used
            // in read() must be added there as well.
            return std::nullopt;
        }
        const std::size_t index = std::size_t(at - all.begin());
        // A list shorter than readKeys() is accepted, and the keys past its end read as absent.
        return index < m_values.size() ? m_values[index] : std::nullopt;
    }

    // Compares the characters; a plain < on the pointers would order them by address. Sorting and
    // searching must use this same order for lower_bound to work.
    static bool before(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

private:
    // A reference, not a copy: the vector must outlive the snapshot. In read() it does, because
    // even a temporary argument lives until the call has returned.
    const std::vector<std::optional<PdfValue>>& m_values;
};

} // namespace

// The sorted order is part of the contract: values handed to read() must be in this order, one for
// each key. The list is built on the first call and then reused.
const std::vector<const char*>& readKeys() {
    static const std::vector<const char*> sorted = [] {
        std::vector<const char*> k;
        for (const char* key : {name, "/Subtype", kRect, kColor, kInteriorColor, opacity, kBorderStyle, kBorder,
                                kContents, kAuthor, subject, kModificationDate, creationDate, kFlags, kInkList,
                                vertices, kLine, kLineEndings, kQuadPoints, kDefaultAppearance, callout, intent,
                                borderEffect, legacyPayload}) {
            // Drops the first character unchecked, so each key listed must start with a slash:
            // "/Rect" is stored as "Rect".
            k.push_back(key + 1);
        }
        std::sort(k.begin(), k.end(), KeySnapshot::before);
        return k;
    }();
    return sorted;
}

AnnotationSpec read(const PdfAnnotation& annotation) { return read(annotation.values(readKeys())); }

AnnotationSpec read(const std::vector<std::optional<PdfValue>>& values) {
    const KeySnapshot a(values);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    AnnotationSpec s;
    s.name = stringValue(ptr(a.value(name))).value_or(QString());
    const std::optional<QString> type = stringValue(ptr(a.value("/Subtype")));
    // An annotation without a readable subtype is treated as a Square.
    s.subtype = type ? trimmedSlashes(*type) : QStringLiteral("Square");
    s.rect = rectOf(a);
    // An empty /C array, which means no colour, also turns black here, whereas a fill without a
    // colour stays absent.
    s.stroke = colorOf(a, kColor).value_or(RGBA::black);
    // On a line or an open polyline /IC colours the line endings only: it fills no shape.
    if (s.subtype != QLatin1String("Line") && s.subtype != QLatin1String("PolyLine")) {
        s.fill = colorOf(a, kInteriorColor);
    }
    s.opacity = doubleValue(ptr(a.value(opacity))).value_or(1);
    s.lineWidth = borderWidth(a).value_or(1);
    const ostrel::ContentsMarkers::Split contents =
        ostrel::ContentsMarkers::split(stringValue(ptr(a.value(kContents))).value_or(QString()));
    s.contents = contents.visible;
    s.author = stringValue(ptr(a.value(kAuthor))).value_or(QString());
    s.subject = stringValue(ptr(a.value(subject))).value_or(QString());
    const std::optional<QString> modifiedText = stringValue(ptr(a.value(kModificationDate)));
    const QDateTime modified = (modifiedText ? pdfDate(*modifiedText) : std::nullopt).value_or(now);
    s.modificationDatePDF = ostrel::PDFDateCodec::string(modified);
    // The creation date is kept as the text found, unlike the modification date, which is parsed
    // and written anew in UTC. Without one, the modification date stands in, and that is the
    // current time if it could not be read either.
    s.creationDatePDF = stringValue(ptr(a.value(creationDate))).value_or(s.modificationDatePDF);
    s.flags = intValue(ptr(a.value(kFlags))).value_or(ostrel::AnnotationFlags::print);
    s.inkList = inkStrokes(a);
    s.vertices = points(ptr(a.value(vertices)));
    if (s.subtype == QLatin1String("Line")) {
        const std::optional<PdfValue> line = a.value(kLine);
        const std::optional<std::vector<double>> n = line ? line->toNumbers() : std::nullopt;
        // With fewer than four numbers both ends stay unset, and addRecord then writes no line for
        // this record.
        if (n && n->size() >= 4) {
            s.lineStart = Vec2{(*n)[0], (*n)[1]};
            s.lineEnd = Vec2{(*n)[2], (*n)[3]};
        }
    }
    s.startEnding = QStringLiteral("None");
    s.endEnding = QStringLiteral("None");
    if (const std::optional<PdfValue> endings = a.value(kLineEndings)) {
        if (const PdfArray* items = endings->toArray()) {
            if (!items->empty()) {
                s.startEnding = lineStyle(stringValue(&(*items)[0]).value_or(QString()));
            }
            if (items->size() >= 2) {
                s.endEnding = lineStyle(stringValue(&(*items)[1]).value_or(QString()));
            }
        } else if (std::optional<QString> single = stringValue(&*endings)) {
            // A free-text callout has one ending, at the start of its callout line.
            s.startEnding = lineStyle(*single);
        }
    }
    s.quadPoints = points(ptr(a.value(kQuadPoints)));
    const DefaultAppearance da = defaultAppearanceOf(a);
    // Font and colour are taken separately, so a /DA with only a colour operator still gives a
    // font colour.
    if (da.fontName && da.fontSize) {
        s.fontName = da.fontName;
        s.fontSize = da.fontSize;
    }
    s.fontColor = da.color;
    s.callout = points(ptr(a.value(callout)));
    if (const std::optional<QString> it = stringValue(ptr(a.value(intent)))) {
        s.intent = trimmedSlashes(*it);
    }
    // A typewriter note has no callout line, whatever stray /CL it carries (writers differ in
    // the name's case).
    if (s.intent && s.intent->compare(QLatin1String("FreeTextTypeWriter"), Qt::CaseInsensitive) == 0) {
        s.callout.clear();
    }
    const BorderEffect effect = readBorderEffect(ptr(a.value(borderEffect)));
    s.cloudy = effect.cloudy;
    s.cloudIntensity = effect.intensity;
    s.payloadJSON = contents.payload;
    // A payload in the contents wins; the separate key is looked at only when the contents carry
    // none.
    if (s.payloadJSON.isEmpty()) {
        s.payloadJSON = stringValue(ptr(a.value(legacyPayload))).value_or(QString());
    }
    return s;
}

QByteArray subtype(ostrel::MarkupKind kind) {
    using K = ostrel::MarkupKind;
    // Several kinds share a subtype, such as textBox and callout, so the kind cannot be recovered
    // from the subtype alone. The return after the switch covers values outside the enum.
    switch (kind) {
    case K::pen:
        return "Ink";
    case K::highlight:
        return "Highlight";
    case K::textBox:
    case K::callout:
        return "FreeText";
    case K::rectangle:
        return "Square";
    case K::ellipse:
    case K::count:
        return "Circle";
    case K::line:
    case K::arrow:
    case K::length:
        return "Line";
    case K::polyline:
    case K::polylength:
        return "PolyLine";
    case K::cloud:
    case K::cumulus:
    case K::polygon:
    case K::area:
        return "Polygon";
    }
    return "Square";
}

// Builds a new /BS and drops what the old one held. The cloud pattern gets a solid line here,
// because the cloud shape is a separate key that applyBorderEffect writes.
void applyBorder(double lineWidth, ostrel::MarkupStrokePattern pattern, PdfKeyEdits& e) {
    PdfDictionary border{{"W", PdfValue::real(lineWidth)}};
    switch (pattern) {
    case ostrel::MarkupStrokePattern::dashed:
        border["S"] = PdfValue::name("D");
        // Dashes of 6 units with gaps of 4; the dotted pattern below uses 1 and 2.
        border["D"] = PdfValue::numbers({6, 4});
        break;
    case ostrel::MarkupStrokePattern::dotted:
        border["S"] = PdfValue::name("D");
        border["D"] = PdfValue::numbers({1, 2});
        break;
    case ostrel::MarkupStrokePattern::solid:
    case ostrel::MarkupStrokePattern::cloud:
        border["S"] = PdfValue::name("S");
        break;
    }
    // One border entry: an old /Border would contradict /BS in some viewers.
    e.remove(kBorder);
    e.set(kBorderStyle, PdfValue::dictionary(std::move(border)));
}

void applyBorder(double lineWidth, ostrel::MarkupStrokePattern pattern, PdfAnnotation& a) {
    // Going through edits puts the removal of /Border and the new /BS into a single edit of the
    // annotation.
    PdfKeyEdits edits;
    applyBorder(lineWidth, pattern, edits);
    a.edit(edits);
}

void applyBorderEffect(bool cloudy, double intensity, PdfKeyEdits& e) {
    if (cloudy) {
        e.set(borderEffect, borderEffectValue(intensity));
    } else {
        e.remove(borderEffect);
    }
}

void applyBorderEffect(bool cloudy, double intensity, PdfAnnotation& a) {
    if (cloudy) {
        a.setValue(borderEffect, borderEffectValue(intensity));
    } else if (a.value(borderEffect)) {
        // Reached only if the key is there, so an annotation without an effect is not changed.
        a.removeValue(borderEffect);
    }
}

} // namespace kestrin::AnnotationBridge
