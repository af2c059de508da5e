/*
 * Builds the payload text of a markup in one pass over its fields. The entry function opens the
 * outer object and hands the markup to the write overloads, which call each other for nested
 * values and append everything to the one Writer they share. The Writer places commas and escapes
 * itself, and remembers in two flags whether it met a number that is not finite or text it cannot
 * encode. Those flags are read only after the whole text is written, and decide whether it is
 * returned.
 */
#include "annotations/MarkupPayloadText.h"

#include "annotations/OstrelPayload.h"
#include "support/Json.h"
#include "support/Overloaded.h"

#include <charconv>
#include <cmath>
#include <string>
#include <variant>

namespace ostrel {

namespace {

// Compact UTF-8 JSON. Members are written in the order given, which must be the sorted order
// the general coder uses; the tests hold the two texts equal.
class Writer {
public:
    Writer() { m_out.reserve(1024); }

    // False once string() has dropped an unpaired surrogate; the text no longer matches the markup
    // and must be discarded.
    bool exact() const { return m_exact; }
    // False once number() has put a 0 in place of an infinity or NaN.
    bool finite() const { return m_finite; }
    const std::string& text() const { return m_out; }

    void beginObject() {
        separate();
        m_out += '{';
        m_first = true;
    }
    // Clearing m_first makes the next sibling start with a comma, also after an empty container,
    // where no member has cleared it.
    void endObject() {
        m_out += '}';
        m_first = false;
    }
    void beginArray() {
        separate();
        m_out += '[';
        m_first = true;
    }
    void endArray() {
        m_out += ']';
        m_first = false;
    }
    // Keys are ASCII names without characters to escape.
    void key(const char* name) {
        separate();
        m_out += '"';
        m_out += name;
        m_out += "\":";
        // The value after the colon must not get a comma, so a key resets the flag as an opening
        // brace does. In {"a":1,"b":2} the 1 follows directly and clears the flag, and the key b
        // then gets its comma.
        m_first = true;
    }

    void boolean(bool value) {
        separate();
        m_out += value ? "true" : "false";
    }
    void integer(qint64 value) {
        separate();
        // Room for the longest qint64, 20 characters with its sign, so the conversion cannot run
        // out of space.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        m_out.append(digits, size_t(result.ptr - digits));
    }
    // As a JSON value holds a double: whole numbers within 2^53 are integers, others are
    // written shortest.
    void number(double value) {
        if (!std::isfinite(value)) {
            // Writing goes on with a placeholder 0, because the flag is looked at only when the
            // text is complete.
            m_finite = false;
            separate();
            m_out += '0';
            return;
        }
        constexpr double limit = 9007199254740992.0; // 2^53
        // Within these limits the cast to qint64 is exact. 12.0 is written as 12 and negative zero
        // as 0, while 0.5 fails the trunc test and goes on to shortest().
        if (value >= -limit && value <= limit && std::trunc(value) == value) {
            integer(qint64(value));
            return;
        }
        separate();
        shortest(value);
    }
    void string(QStringView text) {
        separate();
        m_out += '"';
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = text[i].unicode();
            // The branches turn UTF-16 into one to four UTF-8 bytes per code point; U+00E9 takes
            // the second branch and becomes C3 A9.
            if (c < 0x80) {
                appendAscii(char(c));
            } else if (c < 0x800) {
                m_out += char(0xC0 | (c >> 6));
                m_out += char(0x80 | (c & 0x3F));
            } else if (c < 0xD800 || c > 0xDFFF) {
                m_out += char(0xE0 | (c >> 12));
                m_out += char(0x80 | ((c >> 6) & 0x3F));
                m_out += char(0x80 | (c & 0x3F));
            } else if (c < 0xDC00 && i + 1 < n && text[i + 1].isLowSurrogate()) {
                // A high and a low surrogate together make one code point above U+FFFF: D83D DE00
                // is U+1F600 and becomes F0 9F 98 80. The extra step of i skips the low half,
                // which would otherwise be taken as unpaired.
                const char32_t u = QChar::surrogateToUcs4(c, text[i + 1].unicode());
                ++i;
                m_out += char(0xF0 | (u >> 18));
                m_out += char(0x80 | ((u >> 12) & 0x3F));
                m_out += char(0x80 | ((u >> 6) & 0x3F));
                m_out += char(0x80 | (u & 0x3F));
            } else {
                m_exact = false; // an unpaired surrogate
            }
        }
        m_out += '"';
    }

private:
    // The shortest digits that read back, in scientific form only when that is shorter
    // ("1e-05", "1e+16"), as QByteArray::number(value, 'g', FloatingPointShortest) writes them.
    void shortest(double value) {
        char scientific[32];
        // Only the digits and the exponent are taken from this form: 12.5 arrives as 1.25e+01 and
        // leaves the digits 125 and the exponent 1.
        const auto written = std::to_chars(scientific, scientific + sizeof scientific, value,
                                           std::chars_format::scientific);
        const char* p = scientific;
        if (*p == '-') {
            m_out += '-';
            ++p;
        }
        char digits[24];
        int n = 0;
        for (; *p != 'e'; ++p) {
            if (*p != '.') {
                digits[n++] = *p;
            }
        }
        ++p; // 'e'
        // from_chars accepts a minus sign but not a plus sign.
        if (*p == '+') {
            ++p;
        }
        int exponent = 0;
        std::from_chars(p, written.ptr, exponent);
        const int point = exponent + 1; // digits before the decimal point
        const int magnitude = exponent < 0 ? -exponent : exponent;
        // Both lengths leave out the minus sign, which the two forms share. This one counts the
        // digits, a point if there is more than one digit, the e with its sign, and an exponent of
        // at least two digits. For 0.00001 that is 1 + 0 + 2 + 2 = 5.
        const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
        // For 0.00001 the point is -4, so the decimal form needs 2 + 4 + 1 = 7 characters and the
        // scientific form is chosen. For 12.5 the point is 2 and the lengths are 4 against 8. A
        // tie goes to the decimal form: 0.001 takes 5 either way.
        const int decimalLength = point <= 0 ? 2 - point + n : point < n ? n + 1 : point;
        if (scientificLength < decimalLength) {
            m_out += digits[0];
            if (n > 1) {
                m_out += '.';
                m_out.append(digits + 1, size_t(n - 1));
            }
            m_out += 'e';
            m_out += exponent < 0 ? '-' : '+';
            // Pads the exponent to the two digits counted in the length above, so 5 becomes 05.
            if (magnitude < 10) {
                m_out += '0';
            }
            char exponentDigits[8];
            const auto e = std::to_chars(exponentDigits, exponentDigits + sizeof exponentDigits, magnitude);
            m_out.append(exponentDigits, size_t(e.ptr - exponentDigits));
        } else if (point <= 0) {
            m_out += "0.";
            // Zeros between the point and the first digit: 0.05 has point -1 and gets one, 0.5 has
            // point 0 and gets none.
            m_out.append(size_t(-point), '0');
            m_out.append(digits, size_t(n));
        } else if (point < n) {
            m_out.append(digits, size_t(point));
            m_out += '.';
            m_out.append(digits + point, size_t(n - point));
        } else {
            // Reached only by whole numbers beyond 2^53, since number() sends smaller ones to
            // integer(). The digits are the shortest that read back, not the full value: 2^55 has
            // 16 of them and gets one zero, giving 36028797018963970.
            m_out.append(digits, size_t(n));
            m_out.append(size_t(point - n), '0');
        }
    }

    // Runs before each key and each value, and leaves the flag cleared for whatever comes next.
    void separate() {
        if (!m_first) {
            m_out += ',';
        }
        m_first = false;
    }
    void appendAscii(char c) {
        switch (c) {
        case '"':
            m_out += "\\\"";
            return;
        case '\\':
            m_out += "\\\\";
            return;
        // JSON also allows a bare slash, but the general coder escapes it and the two texts must
        // match.
        case '/':
            m_out += "\\/";
            return;
        case '\b':
            m_out += "\\b";
            return;
        case '\f':
            m_out += "\\f";
            return;
        case '\n':
            m_out += "\\n";
            return;
        case '\r':
            m_out += "\\r";
            return;
        case '\t':
            m_out += "\\t";
            return;
        default:
            break;
        }
        if (uchar(c) < 0x20) {
            static const char hex[] = "0123456789abcdef";
            m_out += "\\u00";
            m_out += hex[uchar(c) >> 4];
            m_out += hex[uchar(c) & 0xF];
            return;
        }
        m_out += c;
    }

    std::string m_out;
    // True right after an opening bracket or a key, where no comma may be written.
    bool m_first = true;
    bool m_exact = true;
    bool m_finite = true;
};

void write(Writer& w, const RGBA& c) {
    w.beginObject();
    w.key("a");
    w.number(c.a);
    w.key("b");
    w.number(c.b);
    w.key("g");
    w.number(c.g);
    w.key("r");
    w.number(c.r);
    w.endObject();
}

void write(Writer& w, const Vec2& v) {
    w.beginObject();
    w.key("x");
    w.number(v.x);
    w.key("y");
    w.number(v.y);
    w.endObject();
}

void write(Writer& w, const Rect2& r) {
    w.beginObject();
    w.key("height");
    w.number(r.height);
    w.key("width");
    w.number(r.width);
    w.key("x");
    w.number(r.x);
    w.key("y");
    w.number(r.y);
    w.endObject();
}

template <class T>
void writeList(Writer& w, const QList<T>& items) {
    w.beginArray();
    for (const T& item : items) {
        write(w, item);
    }
    w.endArray();
}

void write(Writer& w, const MarkupStyle& s) {
    w.beginObject();
    w.key("cloudIntensity");
    w.number(s.cloudIntensity);
    w.key("cloudInverted");
    w.boolean(s.cloudInverted);
    // An absent fill has no key at all rather than a null.
    if (s.fill) {
        w.key("fill");
        write(w, *s.fill);
    }
    w.key("fontColor");
    write(w, s.fontColor);
    w.key("fontName");
    w.string(s.fontName);
    w.key("fontSize");
    w.number(s.fontSize);
    w.key("lineEnd");
    w.string(name(s.lineEnd));
    w.key("lineStart");
    w.string(name(s.lineStart));
    w.key("lineWidth");
    w.number(s.lineWidth);
    w.key("opacity");
    w.number(s.opacity);
    w.key("pattern");
    w.string(name(s.pattern));
    w.key("stroke");
    write(w, s.stroke);
    w.key("textAlignment");
    w.string(name(s.textAlignment));
    w.endObject();
}

void write(Writer& w, const MarkupGeometry& g) {
    using G = MarkupGeometry;
    w.beginObject();
    // Each shape writes its own keys in sorted order. std::visit does not compile while a shape
    // has no lambda that takes it.
    std::visit(Overloaded{
                   [&](const G::Stroke& s) {
                       w.key("points");
                       writeList(w, s.points);
                   },
                   [&](const G::Quads& q) {
                       w.key("rects");
                       writeList(w, q.rects);
                   },
                   [&](const G::Text& t) {
                       if (t.calloutTip) {
                           w.key("calloutTip");
                           write(w, *t.calloutTip);
                       }
                       w.key("rect");
                       write(w, t.rect);
                       w.key("text");
                       w.string(t.text);
                   },
                   [&](const G::Ellipse& e) {
                       w.key("rect");
                       write(w, e.rect);
                   },
                   [&](const G::Rectangle& r) {
                       w.key("rect");
                       write(w, r.rect);
                   },
                   [&](const G::Cloud& c) {
                       w.key("rect");
                       write(w, c.rect);
                   },
                   [&](const G::Cumulus& c) {
                       w.key("points");
                       writeList(w, c.points);
                       // The stored key is rect, although the member is textRect.
                       w.key("rect");
                       write(w, c.textRect);
                       w.key("text");
                       w.string(c.text);
                   },
                   [&](const G::Line& l) {
                       w.key("end");
                       write(w, l.end);
                       w.key("start");
                       write(w, l.start);
                   },
                   [&](const G::Path& p) {
                       w.key("closed");
                       w.boolean(p.closed);
                       w.key("points");
                       writeList(w, p.points);
                   },
                   [&](const G::Count& c) {
                       w.key("index");
                       w.integer(c.index);
                       // The position is stored under start, which also keeps it sorted after
                       // index.
                       w.key("start");
                       write(w, c.at);
                   },
               },
               g.shape);
    // Written once for every shape because type sorts after all the keys above. A new shape key
    // that sorts later would have to follow it.
    w.key("type");
    w.string(g.typeName());
    w.endObject();
}

void write(Writer& w, const MeasurementValue& m) {
    w.beginObject();
    w.key("display");
    w.string(m.display);
    w.key("isCalibrated");
    w.boolean(m.isCalibrated);
    w.key("kind");
    w.string(name(m.kind));
    w.key("pdfQuantity");
    w.number(m.pdfQuantity);
    if (m.unit) {
        w.key("unit");
        w.string(name(*m.unit));
    }
    w.key("worldValue");
    w.number(m.worldValue);
    w.endObject();
}

void write(Writer& w, const Markup& m) {
    w.beginObject();
    w.key("author");
    w.string(m.author);
    w.key("comments");
    w.string(m.comments);
    w.key("createdAt");
    w.string(json::formatDate(m.createdAt));
    w.key("geometry");
    write(w, m.geometry);
    w.key("id");
    w.string(json::formatUuid(m.id));
    w.key("isLocked");
    w.boolean(m.isLocked);
    w.key("kind");
    w.string(name(m.kind));
    w.key("layerName");
    w.string(m.layerName);
    // Left out when the markup has no measurement, like the unit inside it.
    if (m.measurement) {
        w.key("measurement");
        write(w, *m.measurement);
    }
    w.key("modifiedAt");
    w.string(json::formatDate(m.modifiedAt));
    w.key("pageIndex");
    w.integer(m.pageIndex);
    w.key("rotationDegrees");
    w.number(m.rotationDegrees);
    w.key("status");
    w.string(name(m.status));
    w.key("style");
    write(w, m.style);
    w.key("subject");
    w.string(m.subject);
    w.endObject();
}

} // namespace

// The outer object has just these three keys: a markup's payload carries no scales, and
// OstrelPayload::toJson leaves absent ones out too.
std::optional<QString> markupPayloadText(const Markup& markup) {
    Writer w;
    w.beginObject();
    w.key("kind");
    w.string(name(PayloadKind::markup));
    w.key("markup");
    write(w, markup);
    w.key("version");
    w.integer(OstrelPayload::currentVersion);
    w.endObject();
    // The general coder writes the same numbers, so it would find this one too.
    if (!w.finite()) {
        return QStringLiteral("{}");
    }
    // Tested second, so a markup with both a non-finite number and an unpaired surrogate gives
    // "{}" and not an absent result.
    if (!w.exact()) {
        return std::nullopt;
    }
    return QString::fromUtf8(w.text().data(), qsizetype(w.text().size()));
}

} // namespace ostrel
