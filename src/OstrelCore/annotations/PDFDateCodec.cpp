#include "annotations/PDFDateCodec.h"

#include <QChar>
#include <QDate>
#include <QList>
#include <QTime>

namespace ostrel::PDFDateCodec {

namespace {

// printf "%0*d": the sign counts towards the width.
void appendPadded(QString& out, int value, int width) {
    qint64 magnitude = value < 0 ? -qint64(value) : qint64(value);
    char digits[20];
    int count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0) {
        out.append(QLatin1Char('-'));
        --width;
    }
    for (int i = count; i < width; ++i) {
        out.append(QLatin1Char('0'));
    }
    while (count > 0) {
        out.append(QLatin1Char(digits[--count]));
    }
}

// A piece of `count` ASCII digits starting at `pos` of the first `length` characters, or absent.
std::optional<int> piece(const QList<uint>& characters, qsizetype length, qsizetype pos, qsizetype count) {
    if (pos + count > length) {
        return std::nullopt;
    }
    int value = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        const char32_t c = characters[i];
        if (c < U'0' || c > U'9') {
            return std::nullopt;
        }
        value = value * 10 + int(c - U'0');
    }
    return value;
}

} // namespace

QString string(const QDateTime& date) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (date.isValid()) {
        const QDateTime utc = date.toUTC();
        const QDate d = utc.date();
        const QTime t = utc.time();
        // Qt counts 1 BC as year -1; the Gregorian year numbering written here has a year 0.
        year = d.year() < 0 ? d.year() + 1 : d.year();
        month = d.month();
        day = d.day();
        hour = t.hour();
        minute = t.minute();
        second = t.second();
    }
    QString out;
    out.reserve(24);
    out.append(QLatin1String("D:"));
    appendPadded(out, year, 4);
    appendPadded(out, month, 2);
    appendPadded(out, day, 2);
    appendPadded(out, hour, 2);
    appendPadded(out, minute, 2);
    appendPadded(out, second, 2);
    out.append(QLatin1Char('Z'));
    return out;
}

std::optional<QDateTime> date(QStringView text) {
    QStringView rest = text.trimmed();
    if (rest.startsWith(u"D:")) {
        rest = rest.mid(2);
    }
    // Positions count characters, not UTF-16 units, so numerals outside the BMP take one place.
    // The run of numerals is counted in place: a list grown by appending reallocates several
    // times per date, and an import reads thousands.
    const QList<uint> characters = rest.toUcs4();
    qsizetype run = 0;
    while (run < characters.size() && QChar::isNumber(char32_t(characters[run]))) {
        ++run;
    }
    if (run < 8) {
        return std::nullopt;
    }
    int year = piece(characters, run, 0, 4).value_or(2000);
    const int month = piece(characters, run, 4, 2).value_or(1);
    const int day = piece(characters, run, 6, 2).value_or(1);
    const int hour = piece(characters, run, 8, 2).value_or(0);
    const int minute = piece(characters, run, 10, 2).value_or(0);
    const int second = piece(characters, run, 12, 2).value_or(0);

    // Qt has no year 0: astronomical year 0 is its year -1.
    if (year == 0) {
        year = -1;
    }
    const QDate first(year, 1, 1);
    if (!first.isValid()) {
        return std::nullopt;
    }
    const QDate calendarDay = first.addMonths(month - 1).addDays(day - 1);
    if (!calendarDay.isValid()) {
        return std::nullopt;
    }
    const QDateTime result =
        QDateTime(calendarDay, QTime(0, 0), Qt::UTC).addSecs(qint64(hour) * 3600 + qint64(minute) * 60 + second);
    if (!result.isValid()) {
        return std::nullopt;
    }
    return result;
}

} // namespace ostrel::PDFDateCodec
